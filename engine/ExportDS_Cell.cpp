// ExportDS: the cell that carries one value from the data engine to a writer.

#include "engine/ExportDS_Cell.h"

#include "platform/bde/DB.h"

namespace kz {

rtl::Variant CellValueOf(bde::TField* field, TCellType cellType) {
  if (field == nullptr || field->IsNull()) return {};
  // Booleans keep a value even though IsTypedCell leaves them out. String, memo and graphic cells
  // carry only text.
  if (!IsTypedCell(cellType) && cellType != ctBoolean) return {};
  return field->Value();
}

void TKzECell::StartField(bde::TField* field, TCellType cellType, TKzECustomBaseComponent* exporter) {
  Field = field;
  CellType = cellType;
  value_ = CellValueOf(field, cellType);
  textMaker_ = exporter;
  // Clearing both flags makes Text() rebuild the text for this record. It also keeps an event's
  // text from a previous record from hiding the new value.
  textMade_ = false;
  textFromEvent_ = false;
}

void TKzECell::StartText(std::string text, TCellType cellType, rtl::Variant value) {
  Field = nullptr;
  CellType = cellType;
  value_ = std::move(value);
  text_ = std::move(text);
  textMaker_ = nullptr;
  textMade_ = true;
  textFromEvent_ = false;
}

void TKzECell::MakeText() {
  textMade_ = true;
  // A cell with no exporter gets an empty text in place of a field string.
  if (textMaker_ == nullptr) {
    text_.clear();
    return;
  }
  textMaker_->GetFieldStr(Field, text_);
}

}  // namespace kz
