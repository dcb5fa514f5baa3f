#pragma once
// Datasets and fields: the records of a table reach the system only through
// TDataSet (walk, bookmarks, blob streams) and its TField objects (value,
// texts, display settings). TTable (DBTables.h) is the dataset over a
// Paradox or dBase file.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bde/DBErrors.h"
#include "platform/bde/FieldTypes.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Streams.h"

namespace bde {

class TDataSet;
class TableDriver;
struct FieldData;
struct FieldDesc;

enum TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

// A saved position of a dataset. A default-constructed bookmark is null:
// going to it or freeing it does nothing.
class TBookmark {
 public:
  TBookmark() = default;
  TBookmark(std::nullptr_t) {}
  explicit TBookmark(uint64_t position) : position_(position), valid_(true) {}

  explicit operator bool() const { return valid_; }
  bool operator==(const TBookmark&) const = default;
  uint64_t Position() const { return position_; }

 private:
  uint64_t position_ = 0;
  bool valid_ = false;
};

// A bookmark as a string (empty = none).
using TBookmarkStr = std::string;

// ---------------------------------------------------------------------------
// Fields

class TField : public vcl::TComponent {
 public:
  // Called for DisplayText (displayText true) and Text (false); the handler
  // receives an empty text and sets the one to show.
  using TFieldGetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;

  TField(TDataSet* dataSet, int index, const FieldDesc& desc);
  ~TField() override;
  VCL_CLASS_NAME(TField)

  TDataSet* DataSet() const { return dataSet_; }
  const std::string& FieldName() const { return fieldName_; }
  int Index() const { return index_; }
  int FieldNo() const { return index_ + 1; }
  TFieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  // Decimal places the table declares for a number field; -1 when it declares none.
  int Decimals() const { return decimals_; }
  virtual bool IsBlob() const { return false; }

  // Display settings; a never-set label is the field name and a never-set
  // width the type's default width.
  std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const std::string& value) { displayLabel_ = value; }
  std::string DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const { return displayWidth_ >= 0 ? displayWidth_ : GetDefaultWidth(); }
  void SetDisplayWidth(int value) { displayWidth_ = value; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value) { alignment_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  // Whether the field belongs to the table's primary index (the key of a
  // keyed Paradox table).
  bool IsIndexField() const { return indexField_; }

  // Value of the current record. A null field reads as '', 0, False.
  bool IsNull() const;
  std::string AsString() const { return GetAsString(); }
  // AsString into `text`, whose storage is reused.
  void AsStringInto(std::string& text) const { GetAsStringInto(text); }
  bool AsBoolean() const { return GetAsBoolean(); }
  double AsFloat() const { return GetAsFloat(); }
  int AsInteger() const { return GetAsInteger(); }
  rtl::Currency AsCurrency() const { return GetAsCurrency(); }
  rtl::TDateTime AsDateTime() const { return GetAsDateTime(); }
  // Null when the field is null.
  rtl::Variant Value() const;
  // The text to show (OnGetText when assigned) and the text to edit.
  std::string DisplayText() const;
  std::string Text() const;

  TFieldGetTextEvent OnGetText;

 protected:
  virtual std::string GetAsString() const;
  virtual void GetAsStringInto(std::string& text) const { text = GetAsString(); }
  virtual bool GetAsBoolean() const;
  virtual double GetAsFloat() const;
  virtual int GetAsInteger() const;
  virtual rtl::Currency GetAsCurrency() const;
  virtual rtl::TDateTime GetAsDateTime() const;
  virtual rtl::Variant GetAsVariant() const;
  virtual void GetText(std::string& text, bool displayText) const;
  virtual int GetDefaultWidth() const { return 10; }
  // '(Name)' style description of a value that has no text of its own.
  virtual std::string GetClassDesc() const;

  // The decoded value of the current record.
  const FieldData& Data() const;
  // EDatabaseError "Cannot access field 'X' as type T".
  [[noreturn]] void AccessError(const char* typeName) const;

 private:
  TDataSet* dataSet_;
  int index_;
  std::string fieldName_;
  TFieldType dataType_;
  int size_;
  int decimals_;
  std::string displayLabel_;
  int displayWidth_ = -1;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  bool visible_ = true;
  bool required_;
  bool readOnly_;
  bool indexField_;
};

class TStringField : public TField {
 public:
  using TField::TField;
  VCL_CLASS_NAME(TStringField)

 protected:
  std::string GetAsString() const override;
  void GetAsStringInto(std::string& text) const override;
  bool GetAsBoolean() const override;
  double GetAsFloat() const override;
  int GetAsInteger() const override;
  rtl::TDateTime GetAsDateTime() const override;
  rtl::Variant GetAsVariant() const override;
  int GetDefaultWidth() const override { return Size(); }
};

// Numbers: right-aligned.
class TNumericField : public TField {
 public:
  TNumericField(TDataSet* dataSet, int index, const FieldDesc& desc);
  VCL_CLASS_NAME(TNumericField)
};

class TIntegerField : public TNumericField {
 public:
  using TNumericField::TNumericField;
  VCL_CLASS_NAME(TIntegerField)

 protected:
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  int GetAsInteger() const override;
  rtl::Currency GetAsCurrency() const override;
  rtl::Variant GetAsVariant() const override;
};

class TSmallintField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  VCL_CLASS_NAME(TSmallintField)
};

class TWordField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  VCL_CLASS_NAME(TWordField)
};

class TAutoIncField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  VCL_CLASS_NAME(TAutoIncField)
};

class TFloatField : public TNumericField {
 public:
  TFloatField(TDataSet* dataSet, int index, const FieldDesc& desc);
  VCL_CLASS_NAME(TFloatField)

  // Significant digits of the display text: 2..15, 15 by default.
  int Precision() const { return precision_; }
  void SetPrecision(int value);
  // Money: the display text is in the currency format.
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }

 protected:
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  int GetAsInteger() const override;
  rtl::Currency GetAsCurrency() const override;
  rtl::Variant GetAsVariant() const override;
  void GetText(std::string& text, bool displayText) const override;

 private:
  int precision_ = 15;
  bool currency_ = false;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField(TDataSet* dataSet, int index, const FieldDesc& desc);
  VCL_CLASS_NAME(TCurrencyField)
};

// Binary-coded decimals, held as Currency (four decimals).
class TBCDField : public TNumericField {
 public:
  TBCDField(TDataSet* dataSet, int index, const FieldDesc& desc);
  VCL_CLASS_NAME(TBCDField)

  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }

 protected:
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  int GetAsInteger() const override;
  rtl::Currency GetAsCurrency() const override;
  rtl::Variant GetAsVariant() const override;
  void GetText(std::string& text, bool displayText) const override;
  int GetDefaultWidth() const override { return precision_ > 0 ? precision_ + 1 : 10; }

 private:
  int precision_;
  bool currency_ = false;
};

class TBooleanField : public TField {
 public:
  using TField::TField;
  VCL_CLASS_NAME(TBooleanField)

 protected:
  std::string GetAsString() const override;
  bool GetAsBoolean() const override;
  rtl::Variant GetAsVariant() const override;
  int GetDefaultWidth() const override { return 5; }
};

class TDateTimeField : public TField {
 public:
  using TField::TField;
  VCL_CLASS_NAME(TDateTimeField)

 protected:
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  rtl::TDateTime GetAsDateTime() const override;
  rtl::Variant GetAsVariant() const override;
  int GetDefaultWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  VCL_CLASS_NAME(TDateField)

 protected:
  std::string GetAsString() const override;
  int GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  VCL_CLASS_NAME(TTimeField)

 protected:
  std::string GetAsString() const override;
  int GetDefaultWidth() const override { return 10; }
};

// Fixed-size raw bytes.
class TBytesField : public TField {
 public:
  using TField::TField;
  VCL_CLASS_NAME(TBytesField)

 protected:
  std::string GetAsString() const override;
  rtl::Variant GetAsVariant() const override;
  void GetText(std::string& text, bool displayText) const override;
  std::string GetClassDesc() const override;
};

class TVarBytesField : public TBytesField {
 public:
  using TBytesField::TBytesField;
  VCL_CLASS_NAME(TVarBytesField)

 protected:
  std::string GetClassDesc() const override;
};

// Binary large objects (also formatted memo, OLE and typed binary fields).
class TBlobField : public TField {
 public:
  using TField::TField;
  VCL_CLASS_NAME(TBlobField)

  bool IsBlob() const override { return true; }
  TFieldType BlobType() const { return DataType(); }

 protected:
  std::string GetAsString() const override;
  void GetAsStringInto(std::string& text) const override;
  rtl::Variant GetAsVariant() const override;
  void GetText(std::string& text, bool displayText) const override;
  std::string GetClassDesc() const override;
  // A TPicture destination loads the value as a graphic blob.
  void AssignTo(vcl::TPersistent& dest) const override;
};

class TMemoField : public TBlobField {
 public:
  using TBlobField::TBlobField;
  VCL_CLASS_NAME(TMemoField)
};

class TGraphicField : public TBlobField {
 public:
  using TBlobField::TBlobField;
  VCL_CLASS_NAME(TGraphicField)
};

// The 8-byte header Delphi puts before a picture stored in a graphic field
// (count 1, type 0x0100, size = length - 8), and the value without it when
// it is present (else the value unchanged).
bool HasGraphicHeader(std::string_view bytes);
std::string_view StripGraphicHeader(std::string_view bytes);

// ---------------------------------------------------------------------------
// Datasets

class TDataSet : public vcl::TComponent {
 public:
  explicit TDataSet(vcl::TComponent* owner = nullptr);
  ~TDataSet() override;
  VCL_CLASS_NAME(TDataSet)

  bool Active() const { return driver_ != nullptr; }
  void SetActive(bool value);
  // Opens the table and moves to its first record (errors: EDBEngineError).
  void Open();
  void Close();

  // Fields in table order, from 0.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const;
  // Case-insensitive; nullptr when absent.
  TField* FindField(std::string_view fieldName) const;
  // As FindField, EDatabaseError "Field 'X' not found" when absent.
  TField* FieldByName(std::string_view fieldName) const;

  void First();
  void Next();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // Records of the table (live records); -1 when unknown.
  int RecordCount();

  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark = TBookmark(); }
  TBookmarkStr Bookmark() const;
  void SetBookmark(const TBookmarkStr& value);

  // Nested: controls are enabled again when every DisableControls is matched.
  void DisableControls() { ++disableCount_; }
  void EnableControls() {
    if (disableCount_ > 0) --disableCount_;
  }
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // A stream holding the whole value of a blob (or bytes) field of the
  // current record, positioned at 0. Only bmRead is supported.
  std::unique_ptr<vcl::TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

 protected:
  // Opens the driver of the table (TTable).
  virtual std::unique_ptr<TableDriver> CreateDriver() = 0;
  // EDatabaseError "Cannot perform this operation on a closed dataset".
  void CheckActive() const;

 private:
  friend class TField;
  // The value of field `index` of the current record, decoded on first use.
  const FieldData& CurrentData(int index) const;
  const FieldData& DecodeCurrentData(int index) const;
  void CreateFields();
  void RecordChanged();

  std::unique_ptr<TableDriver> driver_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool eof_ = true;
  bool bof_ = true;
  bool hasRecord_ = false;
  int disableCount_ = 0;
  // Values of the current record, decoded on first use.
  mutable std::vector<FieldData> values_;
  mutable std::vector<uint8_t> decoded_;  // flags by field (not bits: read per cell)
  // Cells (record position, field) whose text lost characters to the code
  // page: a cell read again is not counted again.
  mutable std::set<std::pair<uint64_t, size_t>> lossyCells_;
};

// Links a data-aware control to a dataset.
class TDataSource : public vcl::TComponent {
 public:
  explicit TDataSource(vcl::TComponent* owner = nullptr) : vcl::TComponent(owner) {}
  VCL_CLASS_NAME(TDataSource)

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* value);
  void Notification(vcl::TComponent* c, vcl::TOperation op) override;

 private:
  TDataSet* dataSet_ = nullptr;
};

}  // namespace bde
