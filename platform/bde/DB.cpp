/*
 * Implements the field classes of a read-only dataset and the dataset's cursor over a table
 * driver. TDataSet::Open gets a driver from CreateDriver, builds one TField per driver field
 * description through MakeField, then moves to the first record. Fields never hold values: each
 * read goes through TDataSet::CurrentData, which decodes a field of the current record on first
 * use and caches it in values_, with a decoded_ flag per field that every move clears. Each field
 * class turns the cached FieldData into text, numbers or variants, and the base class raises
 * EDatabaseError for conversions a class does not support. TDataSource follows one dataset through
 * free notifications.
 */
#include "platform/bde/DB.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/bde/TableDriver.h"
#include "platform/bde/TextConverter.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Picture.h"

namespace bde {

namespace {

// Shared empty value returned for a field with no dataset or no current record; a function-local
// static, so the returned reference stays valid.
const FieldData& NullData() {
  static const FieldData empty;
  return empty;
}

// Indexed by TFieldType in the enum's order; any value at or past FieldTypeCount reads as
// "Unknown".
const char* TypeNameOf(TFieldType t) {
  static const char* const names[] = {"Unknown", "String",     "Smallint", "Integer",     "Word",  "Boolean",
                                      "Float",   "Currency",   "BCD",      "Date",        "Time",  "DateTime",
                                      "Bytes",   "VarBytes",   "AutoInc",  "Blob",        "Memo",  "Graphic",
                                      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor"};
  return t < FieldTypeCount ? names[t] : "Unknown";
}

}  // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, int index, const FieldDesc& desc)
    : vcl::TComponent(nullptr),
      dataSet_(dataSet),
      index_(index),
      fieldName_(desc.Name),
      dataType_(desc.DataType),
      size_(desc.Size),
      decimals_(desc.Decimals),
      required_(desc.Required),
      readOnly_(desc.ReadOnly),
      indexField_(desc.PrimaryKey) {}

TField::~TField() = default;

// The decoded value at hand, else the decoding.
inline const FieldData& TDataSet::CurrentData(int index) const {
  const auto i = static_cast<size_t>(index);
  // Fast path only when a record is current, the index is in range and the field is already
  // decoded; every other case goes to DecodeCurrentData, which also checks that the dataset is
  // active.
  if (hasRecord_ && i < decoded_.size() && decoded_[i]) return values_[i];
  return DecodeCurrentData(index);
}

const FieldData& TField::Data() const {
  // A field with no dataset reads as null data, so IsNull is true and the typed getters see an
  // empty FieldData.
  return dataSet_ != nullptr ? dataSet_->CurrentData(index_) : NullData();
}

bool TField::IsNull() const { return Data().IsNull(); }

void TField::AccessError(const char* typeName) const {
  // Always throws, for example "Cannot access field 'Name' as type Boolean"; the base getters
  // below rely on this to leave without a return value.
  throw EDatabaseError("Cannot access field '" + fieldName_ + "' as type " + typeName);
}

std::string TField::GetAsString() const { return GetClassDesc(); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
double TField::GetAsFloat() const { AccessError("Float"); }
int TField::GetAsInteger() const { AccessError("Integer"); }
// Goes through GetAsFloat, so in the base class it raises the Float access error.
rtl::Currency TField::GetAsCurrency() const { return rtl::Currency::FromDouble(GetAsFloat()); }
rtl::TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
rtl::Variant TField::GetAsVariant() const { AccessError("Variant"); }

rtl::Variant TField::Value() const {
  // Null is answered here, so GetAsVariant in each class is reached only for a value that is
  // present.
  if (IsNull()) return rtl::Variant::Null();
  return GetAsVariant();
}

void TField::GetText(std::string& text, bool /*displayText*/) const { text = GetAsString(); }

std::string TField::GetClassDesc() const {
  // Lower-case name for a null value, upper-case otherwise: an ftGraphic field shows "(Graphic)"
  // when null and "(GRAPHIC)" when it holds data.
  std::string name = TypeNameOf(dataType_);
  return "(" + (IsNull() ? name : rtl::UpperCase(name)) + ")";
}

std::string TField::DisplayText() const {
  std::string text;
  if (OnGetText) {
    // An OnGetText handler replaces GetText entirely; the handler takes a non-const field, hence
    // the casts. DisplayText passes true and Text passes false, which is all that tells them
    // apart.
    const_cast<TField*>(this)->OnGetText(*const_cast<TField*>(this), text, true);
  } else {
    GetText(text, true);
  }
  return text;
}

std::string TField::Text() const {
  std::string text;
  if (OnGetText) {
    const_cast<TField*>(this)->OnGetText(*const_cast<TField*>(this), text, false);
  } else {
    GetText(text, false);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Strings

std::string TStringField::GetAsString() const { return Data().Data; }
void TStringField::GetAsStringInto(std::string& text) const { text.assign(Data().Data); }

bool TStringField::GetAsBoolean() const {
  const std::string& s = Data().Data;
  if (s.empty()) return false;
  // Only the first character decides: "Yes" and "t" are true, "No" is false, and "1" or " T" raise
  // the error below.
  switch (s[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return false;
    default:
      throw EDatabaseError("'" + s + "' is not a valid boolean value for field '" + FieldName() + "'");
  }
}

double TStringField::GetAsFloat() const {
  const std::string& s = Data().Data;
  // Empty text reads as 0 instead of going to the parser.
  return s.empty() ? 0.0 : rtl::StrToFloat(s);
}

int TStringField::GetAsInteger() const {
  const std::string& s = Data().Data;
  return s.empty() ? 0 : rtl::StrToInt(s);
}

rtl::TDateTime TStringField::GetAsDateTime() const {
  const std::string& s = Data().Data;
  return s.empty() ? 0.0 : rtl::StrToDateTime(s);
}

rtl::Variant TStringField::GetAsVariant() const { return rtl::Variant(Data().Data); }

// ---------------------------------------------------------------------------
// Numbers

TNumericField::TNumericField(TDataSet* dataSet, int index, const FieldDesc& desc)
    : TField(dataSet, index, desc) {
  // Every numeric field is right-aligned.
  SetAlignment(vcl::taRightJustify);
}

std::string TIntegerField::GetAsString() const {
  // A null value gives empty text, not "0".
  return IsNull() ? std::string() : rtl::IntToStr(Data().Int);
}
double TIntegerField::GetAsFloat() const { return static_cast<double>(Data().Int); }
int TIntegerField::GetAsInteger() const { return static_cast<int>(Data().Int); }
// Currency keeps four decimals as a scaled integer: Int 12 becomes 120000, that is 12.0000.
rtl::Currency TIntegerField::GetAsCurrency() const { return rtl::Currency::FromScaled(Data().Int * 10000); }
rtl::Variant TIntegerField::GetAsVariant() const { return rtl::Variant(static_cast<int>(Data().Int)); }

TFloatField::TFloatField(TDataSet* dataSet, int index, const FieldDesc& desc)
    : TNumericField(dataSet, index, desc) {}

// Clamped to 2..15: 1 becomes 2, 20 becomes 15.
void TFloatField::SetPrecision(int value) { precision_ = value < 2 ? 2 : value > 15 ? 15 : value; }

double TFloatField::GetAsFloat() const { return Data().Real; }
int TFloatField::GetAsInteger() const {
  // nearbyint rounds in the current rounding mode, by default half to even, so 2.5 gives 2 and 3.5
  // gives 4.
  const double rounded = std::nearbyint(Data().Real);
  // Written as a negated range test so that NaN also fails it and raises the range error.
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
    throw EDatabaseError("Value of field '" + FieldName() + "' is out of the Integer range");
  return static_cast<int>(rounded);
}
rtl::Currency TFloatField::GetAsCurrency() const { return rtl::Currency::FromDouble(Data().Real); }
rtl::Variant TFloatField::GetAsVariant() const { return rtl::Variant(Data().Real); }
std::string TFloatField::GetAsString() const {
  return IsNull() ? std::string() : rtl::FloatToStr(Data().Real);
}

void TFloatField::GetText(std::string& text, bool displayText) const {
  text.clear();
  if (IsNull()) return;
  if (currency_) {
    // Currency display text uses the currency format and the edit text a fixed one, both with the
    // settings' CurrencyDecimals digits; other floats use the general format with precision_
    // significant digits.
    text = rtl::FloatToStrF(Data().Real, displayText ? rtl::ffCurrency : rtl::ffFixed, precision_,
                            rtl::FormatSettings().CurrencyDecimals);
  } else {
    text = rtl::FloatToStrF(Data().Real, rtl::ffGeneral, precision_, 0);
  }
}

TCurrencyField::TCurrencyField(TDataSet* dataSet, int index, const FieldDesc& desc)
    : TFloatField(dataSet, index, desc) {
  // A float field that differs only in having currency formatting on.
  SetCurrency(true);
}

TBCDField::TBCDField(TDataSet* dataSet, int index, const FieldDesc& desc)
    : TNumericField(dataSet, index, desc), precision_(desc.Precision) {}

// A value beyond the Currency range is held as a double.
double TBCDField::GetAsFloat() const {
  const FieldData& d = Data();
  // Otherwise Int is the value times 10000: 12345 reads as 1.2345.
  return d.Type == FieldData::Float ? d.Real : static_cast<double>(d.Int) / 10000.0;
}

rtl::Currency TBCDField::GetAsCurrency() const {
  const FieldData& d = Data();
  return d.Type == FieldData::Float ? rtl::Currency::FromDouble(d.Real) : rtl::Currency::FromScaled(d.Int);
}

// The scaled value divided by 10000 truncates toward zero: -25000 (that is -2.5) gives -2.
int TBCDField::GetAsInteger() const { return static_cast<int>(GetAsCurrency().Value / 10000); }

rtl::Variant TBCDField::GetAsVariant() const {
  const FieldData& d = Data();
  return d.Type == FieldData::Float ? rtl::Variant(d.Real) : rtl::Variant(rtl::Currency::FromScaled(d.Int));
}

std::string TBCDField::GetAsString() const {
  const FieldData& d = Data();
  if (d.IsNull()) return std::string();
  return d.Type == FieldData::Float ? rtl::FloatToStr(d.Real)
                                    : rtl::CurrToStr(rtl::Currency::FromScaled(d.Int));
}

void TBCDField::GetText(std::string& text, bool displayText) const {
  const FieldData& d = Data();
  text.clear();
  if (d.IsNull()) return;
  // A value held as a double ignores currency_ and displayText and is shown in the general float
  // form.
  if (d.Type == FieldData::Float) {
    text = rtl::FloatToStr(d.Real);
    return;
  }
  const rtl::Currency value = rtl::Currency::FromScaled(d.Int);
  if (currency_)
    text = rtl::CurrToStrF(value, displayText ? rtl::ffCurrency : rtl::ffFixed,
                           rtl::FormatSettings().CurrencyDecimals);
  else
    text = rtl::CurrToStrF(value, rtl::ffGeneral, 0);
}

// ---------------------------------------------------------------------------
// Booleans, dates and times

std::string TBooleanField::GetAsString() const {
  if (IsNull()) return std::string();
  // Any nonzero Int reads as true.
  return Data().Int != 0 ? "True" : "False";
}
bool TBooleanField::GetAsBoolean() const { return Data().Int != 0; }
rtl::Variant TBooleanField::GetAsVariant() const { return rtl::Variant(Data().Int != 0); }

double TDateTimeField::GetAsFloat() const { return Data().Real; }
rtl::TDateTime TDateTimeField::GetAsDateTime() const { return Data().Real; }
// Tagged as a date-time variant, not as a plain double.
rtl::Variant TDateTimeField::GetAsVariant() const { return rtl::Variant::FromDateTime(Data().Real); }
std::string TDateTimeField::GetAsString() const {
  return IsNull() ? std::string() : rtl::DateTimeToStr(Data().Real);
}
std::string TDateField::GetAsString() const { return IsNull() ? std::string() : rtl::DateToStr(Data().Real); }
std::string TTimeField::GetAsString() const { return IsNull() ? std::string() : rtl::TimeToStr(Data().Real); }

// ---------------------------------------------------------------------------
// Bytes and blobs

std::string TBytesField::GetAsString() const { return Data().Data; }
rtl::Variant TBytesField::GetAsVariant() const { return rtl::Variant::FromBytes(Data().Data); }
// Bytes never show their content as text, only the class description.
void TBytesField::GetText(std::string& text, bool /*displayText*/) const { text = GetClassDesc(); }
// "(BYTES)" when a value is present, "(Bytes)" when null.
std::string TBytesField::GetClassDesc() const { return IsNull() ? "(Bytes)" : "(BYTES)"; }
std::string TVarBytesField::GetClassDesc() const { return IsNull() ? "(VarBytes)" : "(VARBYTES)"; }

std::string TBlobField::GetAsString() const { return Data().Data; }
void TBlobField::GetAsStringInto(std::string& text) const { text.assign(Data().Data); }
rtl::Variant TBlobField::GetAsVariant() const { return rtl::Variant(Data().Data); }
void TBlobField::GetText(std::string& text, bool /*displayText*/) const { text = GetClassDesc(); }
// TBlobField serves several data types, so the text follows the field's own type: an ftFmtMemo
// field shows "(FmtMemo)" or "(FMTMEMO)".
std::string TBlobField::GetClassDesc() const { return TField::GetClassDesc(); }

void TBlobField::AssignTo(vcl::TPersistent& dest) const {
  // Assigning to a picture loads the blob as a graphic; every other destination goes to the base
  // assignment.
  if (auto* picture = dynamic_cast<vcl::TPicture*>(&dest)) {
    picture->LoadFromGraphicBlob(Data().Data);
    return;
  }
  TField::AssignTo(dest);
}

bool HasGraphicHeader(std::string_view bytes) {
  // Checked first so that bytes.size() - 8 below cannot wrap around.
  if (bytes.size() < 8) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t size = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
                        static_cast<uint32_t>(p[6]) << 16 | static_cast<uint32_t>(p[7]) << 24;
  // The header is the four bytes 1, 0, 0, 1 followed by a little-endian 32-bit length that must
  // equal the bytes after the header: 108 bytes with a stored length of 100 match, and a stored
  // length of 99 does not.
  return p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 1 && size == bytes.size() - 8;
}

std::string_view StripGraphicHeader(std::string_view bytes) {
  // Returns a view into the same buffer; bytes without an exact header come back unchanged.
  return HasGraphicHeader(bytes) ? bytes.substr(8) : bytes;
}

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TDataSet::~TDataSet() { Destroying(); }

void TDataSet::SetActive(bool value) {
  if (value)
    Open();
  else
    Close();
}

void TDataSet::Open() {
  // Opening an open dataset does nothing.
  if (Active()) return;
  driver_ = CreateDriver();
  // If CreateFields or First throws, Close runs, so a failed open releases the driver and leaves
  // no fields behind.
  const rtl::ScopeFail closeOnFailure([this] { Close(); });
  CreateFields();
  First();
}

void TDataSet::Close() {
  // Fields are owned here, so TField pointers taken from Fields or FieldByName are freed by Close.
  fields_.clear();
  values_.clear();
  decoded_.clear();
  driver_.reset();
  eof_ = bof_ = true;
  hasRecord_ = false;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Blob-like types share TBlobField; a type not listed, such as ftUnknown or ftCursor, gets a plain
// TField, whose typed getters raise access errors.
static std::unique_ptr<TField> MakeField(TDataSet* dataSet, int index, const FieldDesc& desc) {
  switch (desc.DataType) {
    case ftString:
      return std::make_unique<TStringField>(dataSet, index, desc);
    case ftSmallint:
      return std::make_unique<TSmallintField>(dataSet, index, desc);
    case ftInteger:
      return std::make_unique<TIntegerField>(dataSet, index, desc);
    case ftWord:
      return std::make_unique<TWordField>(dataSet, index, desc);
    case ftAutoInc:
      return std::make_unique<TAutoIncField>(dataSet, index, desc);
    case ftBoolean:
      return std::make_unique<TBooleanField>(dataSet, index, desc);
    case ftFloat:
      return std::make_unique<TFloatField>(dataSet, index, desc);
    case ftCurrency:
      return std::make_unique<TCurrencyField>(dataSet, index, desc);
    case ftBCD:
      return std::make_unique<TBCDField>(dataSet, index, desc);
    case ftDate:
      return std::make_unique<TDateField>(dataSet, index, desc);
    case ftTime:
      return std::make_unique<TTimeField>(dataSet, index, desc);
    case ftDateTime:
      return std::make_unique<TDateTimeField>(dataSet, index, desc);
    case ftBytes:
      return std::make_unique<TBytesField>(dataSet, index, desc);
    case ftVarBytes:
      return std::make_unique<TVarBytesField>(dataSet, index, desc);
    case ftMemo:
      return std::make_unique<TMemoField>(dataSet, index, desc);
    case ftGraphic:
      return std::make_unique<TGraphicField>(dataSet, index, desc);
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return std::make_unique<TBlobField>(dataSet, index, desc);
    default:
      return std::make_unique<TField>(dataSet, index, desc);
  }
}

void TDataSet::CreateFields() {
  const std::vector<FieldDesc>& defs = driver_->Fields();
  fields_.clear();
  // A field's index is its position in the driver's list and selects its slot in values_ and
  // decoded_.
  for (size_t i = 0; i < defs.size(); ++i) fields_.push_back(MakeField(this, static_cast<int>(i), defs[i]));
  values_.assign(defs.size(), FieldData());
  // One value slot and one decoded flag per field, all starting undecoded.
  decoded_.assign(defs.size(), 0);
}

TField* TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
  return fields_[static_cast<size_t>(index)].get();
}

TField* TDataSet::FindField(std::string_view fieldName) const {
  // Case-insensitive and first match wins, so of two fields whose names differ only in case the
  // earlier one is found.
  for (const auto& f : fields_)
    if (rtl::SameText(f->FieldName(), fieldName)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view fieldName) const {
  TField* f = FindField(fieldName);
  if (f == nullptr) throw EDatabaseError("Field '" + std::string(fieldName) + "' not found");
  return f;
}

// Marks every field undecoded so that the next read decodes from the new record; each move calls
// it.
void TDataSet::RecordChanged() { std::fill(decoded_.begin(), decoded_.end(), uint8_t{0}); }

void TDataSet::First() {
  CheckActive();
  // On an empty table bof_ and eof_ are both true and no record is current.
  hasRecord_ = driver_->First();
  eof_ = !hasRecord_;
  bof_ = true;
  RecordChanged();
}

void TDataSet::Next() {
  CheckActive();
  // At the end Next does nothing; when the driver has no next record only eof_ changes, and
  // hasRecord_ and the cached values stay as they were.
  if (eof_) return;
  if (driver_->Next()) {
    bof_ = false;
    RecordChanged();
  } else {
    eof_ = true;
  }
}

int TDataSet::RecordCount() {
  CheckActive();
  const int64_t count = driver_->RecordCount();
  // A count beyond the int range is reported as -1.
  return count > INT32_MAX ? -1 : static_cast<int>(count);
}

const FieldData& TDataSet::DecodeCurrentData(int index) const {
  CheckActive();
  // No record or an index out of range gives null data rather than an error.
  if (!hasRecord_ || index < 0 || static_cast<size_t>(index) >= values_.size()) return NullData();
  const auto i = static_cast<size_t>(index);
  if (!decoded_[i]) {
    // The change in the replaced-character count across ReadField is what decoding this one cell
    // replaced.
    const int64_t replacedBefore = ReplacedCharacters();
    driver_->ReadField(i, values_[i]);
    decoded_[i] = 1;
    // lossyCells_ is keyed by record position and field index, so a cell decoded again after
    // moving away and back counts once: the second insert fails and the repeated count is taken
    // back.
    if (const int64_t replaced = ReplacedCharacters() - replacedBefore; replaced > 0)
      if (!lossyCells_.insert({driver_->Position(), i}).second) ForgetReplacedCharacters(replaced);
  }
  return values_[i];
}

TBookmark TDataSet::GetBookmark() const {
  CheckActive();
  // No current record gives an empty bookmark.
  if (!hasRecord_) return TBookmark();
  return TBookmark(driver_->Position());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (!bookmark) return;
  CheckActive();
  driver_->GoTo(bookmark.Position());
  // After the driver moves, the position is treated as a current record that is neither first nor
  // past the end.
  hasRecord_ = true;
  eof_ = bof_ = false;
  RecordChanged();
}

TBookmarkStr TDataSet::Bookmark() const {
  const TBookmark b = GetBookmark();
  if (!b) return TBookmarkStr();
  // The string holds the position's eight bytes in host byte order, read back the same way by
  // SetBookmark.
  TBookmarkStr s(sizeof(uint64_t), '\0');
  const uint64_t position = b.Position();
  std::memcpy(s.data(), &position, sizeof position);
  return s;
}

void TDataSet::SetBookmark(const TBookmarkStr& value) {
  // An empty string is ignored; any length other than eight raises an error.
  if (value.empty()) return;
  if (value.size() != sizeof(uint64_t)) throw EDatabaseError("Invalid bookmark");
  uint64_t position = 0;
  std::memcpy(&position, value.data(), sizeof position);
  GotoBookmark(TBookmark(position));
}

std::unique_ptr<vcl::TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  CheckActive();
  // Checks run in this order: active, owned by this dataset, read mode only, then a blob or bytes
  // field.
  if (field == nullptr || field->DataSet() != this)
    throw EDatabaseError("Field does not belong to this dataset");
  if (mode != bmRead) throw EDatabaseError("Cannot modify a read-only dataset");
  if (!field->IsBlob() && field->DataType() != ftBytes && field->DataType() != ftVarBytes)
    throw EDatabaseError("Field '" + field->FieldName() + "' is not a blob field");
  auto stream = std::make_unique<vcl::TMemoryStream>();
  const std::string& bytes = CurrentData(field->Index()).Data;
  // The stream holds a copy of the current value and is rewound so that the caller reads from the
  // start.
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// ---------------------------------------------------------------------------
// TDataSource

void TDataSource::SetDataSet(TDataSet* value) {
  // Setting the same dataset again skips re-registering the notification.
  if (dataSet_ == value) return;
  if (dataSet_ != nullptr) dataSet_->RemoveFreeNotification(this);
  dataSet_ = value;
  // Registering with the new dataset and unregistering from the old lets Notification clear
  // dataSet_ when that dataset is removed.
  if (dataSet_ != nullptr) dataSet_->FreeNotification(this);
}

void TDataSource::Notification(vcl::TComponent* c, vcl::TOperation op) {
  vcl::TComponent::Notification(c, op);
  if (op == vcl::opRemove && c == dataSet_) dataSet_ = nullptr;
}

}  // namespace bde
