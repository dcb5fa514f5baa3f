#pragma once
// ExportDS: the cell that carries one value from the data engine to a writer.
//
// A record cell holds the field it came from, its cell type and, for a
// number, money, date, time or Boolean, the typed value itself. Its display
// text is made only when somebody asks for it (a writer that needs text, the
// OnGetCellParams event, a character-set conversion): a writer that takes the
// typed value never makes it. A text changed by OnGetCellParams is recorded as
// such, and the cell then holds that text in place of its value.

#include <memory>
#include <string>

#include "engine/ExportDS.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Graphics.h"

namespace bde {
class TField;
}

namespace kz {

class TKzECell {
 public:
  // The field, or none for a header, caption, band or computed cell.
  bde::TField* Field = nullptr;
  TCellType CellType = ctString;
  // How the cell looks in a cell file; the event may change these too.
  std::unique_ptr<vcl::TFont> Font;
  vcl::TAlignment Alignment = vcl::taLeftJustify;
  vcl::TColor Background = vcl::clWhite;

  // A cell of the field's current record: its typed value when the field
  // holds a number, money, a date, a time or a Boolean (none for a null
  // field and other types); the text is made from the field by Exporter's
  // GetFieldStr when first asked for.
  void StartField(bde::TField* field, TCellType cellType, TKzECustomBaseComponent* exporter);
  // A cell of a given text, with a typed value beside it or none.
  void StartText(std::string text, TCellType cellType, rtl::Variant value = rtl::Variant());

  // The typed value the writer takes in place of the text, or none: none for
  // a text cell and once OnGetCellParams changed the text.
  const rtl::Variant* TypedValue() const {
    return textFromEvent_ || value_.IsNullOrEmpty() ? nullptr : &value_;
  }
  // The display text, made on first use.
  const std::string& Text() {
    if (!textMade_) MakeText();
    return text_;
  }
  // The text to change in place (OnGetCellParams, character-set conversion).
  std::string& MutableText() {
    if (!textMade_) MakeText();
    return text_;
  }
  bool TextMade() const { return textMade_; }
  // True when OnGetCellParams changed the text: the text is the user's.
  bool TextFromEvent() const { return textFromEvent_; }
  void SetTextFromEvent() { textFromEvent_ = true; }
  // Whether the cell holds nothing: no typed value and an empty text.
  bool IsBlank() { return TypedValue() == nullptr && Text().empty(); }

 private:
  void MakeText();

  rtl::Variant value_;
  std::string text_;
  TKzECustomBaseComponent* textMaker_ = nullptr;
  bool textMade_ = true;
  bool textFromEvent_ = false;
};

// The typed value a field's cell carries: the field's value for a number,
// money, date, time or Boolean cell type of a non-null field; none otherwise.
rtl::Variant CellValueOf(bde::TField* field, TCellType cellType);

}  // namespace kz
