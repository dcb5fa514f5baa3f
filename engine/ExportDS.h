#pragma once
// ExportDS: the enumerations, option set and events shared by every exporter,
// the settings objects an exporter owns (data formats, colour style, e-mail
// settings, run statistic, detail levels), the message catalogue and the root
// exporter class TKzECustomBaseComponent.
//
// The column list, bands and page setup live in KzEEngine.h, which builds on
// this header; code that uses them includes KzEEngine.h.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KzVersion.h"
#include "platform/bde/FieldTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Set.h"
#include "platform/vcl/TypInfo.h"

namespace bde {
class TField;
class TDataSet;
}  // namespace bde

namespace kz {

// The suite's version text: initial KeyGenerator, generator of HTML pages.
inline constexpr const char* VersionText = "KzExport " KZ_VERSION;

// ---------------------------------------------------------------------------
// Enumerations (one byte each, ordinals from 0 in declaration order)
// ---------------------------------------------------------------------------

enum TCellType : uint8_t {
  ctBlank,
  ctInteger,
  ctDouble,
  ctString,
  ctDateTime,
  ctDate,
  ctCurrency,
  ctTime,
  ctMEMO,
  ctGraphic,
  ctBoolean
};

enum TKzEColumnKind : uint8_t {
  ckField,     // value of the field named by FieldName
  ckConstant,  // FieldName holds the literal text
  ckSysVar     // FieldName names a system variable
};

enum TColumnSource : uint8_t { csDBGrid, csDataSet, csDataEngine };

enum TKzEMeasure : uint8_t { emPoint, emInch, emCentimeters, emPicas };

enum TKzEOrientation : uint8_t { emDefault, emPortrait, emLandscape };

enum TKzEStyle : uint8_t {
  esNormal,
  esPriceList,
  esMSMoney,
  esBrick,
  esDesert,
  esEggplant,
  esLilac,
  esMaple,
  esMarine,
  esRose,
  esSpruce,
  esWheat
};

enum TKzEDateOrder : uint8_t { doMDY, doDMY, doYMD, doYDM, doDYM, doMYD };

enum TKzEResult : uint8_t { erInProgress, erCompleted, erCanceled, erFailed };

enum TActionAfterExport : uint8_t { aeNone, aeOpenView, aeEMail };

enum TCharacterSet : uint8_t { csANSI_WINDOWS, csASCII_MSDOS, csEBCDIC };

enum TKzELayout : uint8_t { elColumnar, elReversedColumnar, elTabularForm };

enum TKzOption : uint8_t {
  soFieldMask,              // $0001
  soShowMessage,            // $0002
  soBlankRowAfterCaptions,  // $0004
  soMergeData,              // $0008
  soWaitCursor,             // $0010
  soDisableControls,        // $0020
  soUseFieldNameAsCaption,  // $0040
  soColLines,               // $0080
  soRowLines,               // $0100
  soColorsFonts,            // $0200
  soExportBlankValues,      // $0400
  soExportBands             // $0800
};

// Stored as a 16-bit word, bit n = option of ordinal n.
using TKzOptions = vcl::Set<TKzOption, uint16_t>;

// An exporter's initial options (bit value 434).
inline constexpr TKzOptions DefaultKzOptions{soShowMessage, soWaitCursor, soDisableControls, soColLines,
                                             soRowLines};

enum TKzETableType : uint8_t {
  etParadox,
  etDBase,
  etText,
  etHTML,
  etXLS,
  etExcel,
  etWord,
  etSYLK,
  etDIF,
  etLotus,
  etQuattroPro,
  etSQL,
  etXML,
  etAccess,
  etClipboard,
  etRTF,
  etSPSS,
  etPDF,
  etLDIF
};

// ---------------------------------------------------------------------------
// Events (an empty std::function is skipped)
// ---------------------------------------------------------------------------

using TKzEGetLanguageStringEvent = std::function<void(vcl::TObject* sender, int id, std::string& text)>;
using TKzEBeforeRecordEvent = std::function<void(vcl::TObject* sender, bool& accept)>;
using TKzEAfterRecordEvent = std::function<void(vcl::TObject* sender, bool& abort)>;
using TKzEGetFileName = std::function<void(vcl::TObject* sender, int curFileNumber, std::string& fileName)>;
using TKzEProgress = std::function<void(vcl::TObject* sender, int curValue, int maxValue, bool& abort)>;
using TGetCellParamsEvent =
    std::function<void(vcl::TObject* sender, bde::TField* field, std::string& text, vcl::TFont* font,
                       vcl::TAlignment& alignment, vcl::TColor& background, TCellType& cellType)>;
using TKzEGetNextSelected = std::function<void(vcl::TObject* sender, int index, void*& selected)>;
using TKzEGetSelectedCount = std::function<void(vcl::TObject* sender, int& count)>;
using TKzESpecificationEvent = std::function<void(vcl::TObject* sender, std::string& fileName)>;

// ---------------------------------------------------------------------------
// Classes defined elsewhere
// ---------------------------------------------------------------------------

class TKzEColumns;           // KzEEngine.h
class TKzEColumnBands;       // KzEEngine.h
class TKzEPageSetup;         // KzEEngine.h
class TKzECustomDataEngine;  // KzEEngine_DataEngine.h
class TKzEDataLevel;

// ---------------------------------------------------------------------------
// Message catalogue (ExportDS_Messages.cpp)
// ---------------------------------------------------------------------------

// Identifiers 0..146 have a text (49 an empty one); any other has none.
inline constexpr int MessageCount = 147;

// Identifiers of the messages the system itself requests.
enum : int {
  msgPropertyNotSpecified = 0,     // "Property %s is not specified."
  msgUnsupportedDBGrid = 1,        // "Assigned DBGrid (%s) is not a supported type"
  msgExportSucceeded = 2,          // "The %s file was successfully generated with exported data."
  msgExportError = 3,              // "Error of data export."
  msgHtmlTitle = 6,                // "Data exported by KzExport generator"
  msgExporting = 8,                // "Exporting..."
  msgCantCreateProcessDialog = 9,  // "Can't create a process dialog"
  msgCancel = 12,                  // "&Cancel"
  msgExportCanceled = 16           // "Data export was canceled by user."
};

// The process-wide text variable of a message; code that assigns it changes
// the text for every exporter of the process. Throws rtl::EInvalidArgument
// for an id outside 0..MessageCount-1.
std::string& MessageVariable(int id);

// The current text of the variable of id; empty for an id without text.
// Lookups that must not be overridden by an exporter's handler (message 9 in
// the progress window, message 0 in two grid engines) read through this.
std::string CatalogueText(int id);

// The default text of a message (as the variables start), empty when none.
const char* DefaultMessageText(int id);

// ---------------------------------------------------------------------------
// Field type <-> cell type (ExportDS_CellTypes.cpp)
// ---------------------------------------------------------------------------

// Classifies a field type and, with blankIfZero, a value: zero or blank values
// of numeric, money and date-time types give ctBlank, other values of those
// types ctString.
TCellType ValueCellType(bde::TFieldType dataType, const rtl::Variant& value, bool blankIfZero);
// The cell type of a field type alone (ValueCellType without BlankIfZero).
TCellType FieldTypeCellType(bde::TFieldType dataType);
// Numbers, dates and times: the cells whose writers want the value.
bool IsTypedCell(TCellType cellType);

// The field type that stands for a column's declared cell type.
bde::TFieldType CellTypeFieldType(TCellType cellType);

// ---------------------------------------------------------------------------
// Settings objects
// ---------------------------------------------------------------------------

// Date, number and Boolean formats of an export.
class TKzEDataFormats : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzEDataFormats)
  VCL_PUBLISHED_PROPERTIES
  TKzEDataFormats() = default;

  void Assign(const vcl::TPersistent& source) override;

  // Loads the separators, currency string and date order from the
  // process-wide format settings; clears CustomDateTimeFormat.
  void LoadRegionalSettings();

  // Pattern operations of value formatting (ExportDS_ValueFormat.cpp).
  std::string SeparatorText(char separator) const;
  std::string DatePattern() const;
  std::string TimePattern() const;
  std::string DateTimePattern() const;

  TKzEDateOrder DateOrder() const { return dateOrder_; }
  void SetDateOrder(TKzEDateOrder v) { dateOrder_ = v; }
  char DateSeparator() const { return dateSeparator_; }
  void SetDateSeparator(char v) { dateSeparator_ = v; }
  char TimeSeparator() const { return timeSeparator_; }
  void SetTimeSeparator(char v) { timeSeparator_ = v; }
  bool FourDigitYear() const { return fourDigitYear_; }
  void SetFourDigitYear(bool v) { fourDigitYear_ = v; }
  bool LeadingZerosInDate() const { return leadingZerosInDate_; }
  void SetLeadingZerosInDate(bool v) { leadingZerosInDate_ = v; }
  char ThousandSeparator() const { return thousandSeparator_; }
  void SetThousandSeparator(char v) { thousandSeparator_ = v; }
  char DecimalSeparator() const { return decimalSeparator_; }
  void SetDecimalSeparator(char v) { decimalSeparator_ = v; }
  const std::string& CurrencyString() const { return currencyString_; }
  void SetCurrencyString(const std::string& v) { currencyString_ = v; }
  const std::string& CustomDateTimeFormat() const { return customDateTimeFormat_; }
  void SetCustomDateTimeFormat(const std::string& v) { customDateTimeFormat_ = v; }
  const std::string& BooleanTrue() const { return booleanTrue_; }
  void SetBooleanTrue(const std::string& v) { booleanTrue_ = v; }
  const std::string& BooleanFalse() const { return booleanFalse_; }
  void SetBooleanFalse(const std::string& v) { booleanFalse_ = v; }
  bool UseRegionalSettings() const { return useRegionalSettings_; }
  void SetUseRegionalSettings(bool v) { useRegionalSettings_ = v; }

 private:
  TKzEDateOrder dateOrder_ = doMDY;
  char dateSeparator_ = 0;
  char timeSeparator_ = 0;
  bool fourDigitYear_ = false;
  bool leadingZerosInDate_ = false;
  char thousandSeparator_ = 0;
  char decimalSeparator_ = 0;
  std::string currencyString_;
  std::string customDateTimeFormat_;
  std::string booleanTrue_ = "True";
  std::string booleanFalse_ = "False";
  bool useRegionalSettings_ = false;
};

// Alternating row colours.
class TKzExportStyle : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzExportStyle)
  VCL_PUBLISHED_PROPERTIES
  TKzExportStyle() = default;

  void Assign(const vcl::TPersistent& source) override;

  // The colours a style loads into OddColor and EvenColor.
  static vcl::TColor StyleOddColor(TKzEStyle style);
  static vcl::TColor StyleEvenColor(TKzEStyle style);

  TKzEStyle Style() const { return style_; }
  // A new style loads both colours from the style table; setting the current
  // style again changes nothing (hand-set colours stay).
  void SetStyle(TKzEStyle v);
  vcl::TColor OddColor() const { return oddColor_; }
  void SetOddColor(vcl::TColor v) { oddColor_ = v; }
  vcl::TColor EvenColor() const { return evenColor_; }
  void SetEvenColor(vcl::TColor v) { evenColor_ = v; }

 private:
  TKzEStyle style_ = esNormal;
  vcl::TColor oddColor_ = 0;
  vcl::TColor evenColor_ = 0;
};

// E-mail settings of the mail action after an export.
class TKzESendTo : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzESendTo)
  VCL_PUBLISHED_PROPERTIES
  TKzESendTo() = default;

  void Assign(const vcl::TPersistent& source) override;

  const std::string& EMailRecipient() const { return recipient_; }
  void SetEMailRecipient(const std::string& v) { recipient_ = v; }
  const std::string& EMailCC() const { return cc_; }
  void SetEMailCC(const std::string& v) { cc_ = v; }
  const std::string& EMailBCC() const { return bcc_; }
  void SetEMailBCC(const std::string& v) { bcc_ = v; }
  const std::string& EMailSubject() const { return subject_; }
  void SetEMailSubject(const std::string& v) { subject_ = v; }
  const std::string& EMailBody() const { return body_; }
  void SetEMailBody(const std::string& v) { body_ = v; }
  bool EMailOpenBeforeSend() const { return openBeforeSend_; }
  void SetEMailOpenBeforeSend(bool v) { openBeforeSend_ = v; }

 private:
  std::string recipient_;
  std::string cc_;
  std::string bcc_;
  std::string subject_;
  std::string body_;
  bool openBeforeSend_ = true;
};

// Counters and result of the last run, and the position of the run.
class TKzEStatistic : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzEStatistic)
  VCL_PUBLISHED_PROPERTIES
  TKzEStatistic() = default;

  // Copies TotalCount, TotalErrors, UpdateStep and Result (not the run fields).
  void Assign(const vcl::TPersistent& source) override;

  int TotalCount() const { return totalCount_; }
  void SetTotalCount(int v) { totalCount_ = v; }
  int TotalErrors() const { return totalErrors_; }
  void SetTotalErrors(int v) { totalErrors_ = v; }
  int UpdateStep() const { return updateStep_; }
  void SetUpdateStep(int v) { updateStep_ = v; }
  TKzEResult Result() const { return result_; }
  void SetResult(TKzEResult v) { result_ = v; }

  // Run fields (not published).
  int CurrentRow() const { return currentRow_; }
  void SetCurrentRow(int v) { currentRow_ = v; }
  int CurrentColumn() const { return currentColumn_; }
  void SetCurrentColumn(int v) { currentColumn_ = v; }
  int CurrentLevel() const { return currentLevel_; }
  void SetCurrentLevel(int v) { currentLevel_ = v; }
  TKzEDataLevel* CurrentDataLevel() const { return currentDataLevel_; }
  void SetCurrentDataLevel(TKzEDataLevel* v) { currentDataLevel_ = v; }

 private:
  int totalCount_ = 0;
  int totalErrors_ = 0;
  int updateStep_ = 1;
  TKzEResult result_ = erInProgress;
  int currentRow_ = 0;
  int currentColumn_ = 0;
  int currentLevel_ = 0;
  TKzEDataLevel* currentDataLevel_ = nullptr;
};

class TKzEDataLevels;

// One nested data source whose rows follow each main record.
class TKzEDataLevel : public vcl::TCollectionItem {
 public:
  VCL_CLASS_NAME(TKzEDataLevel)
  VCL_PUBLISHED_PROPERTIES
  explicit TKzEDataLevel(vcl::TCollection* collection);
  ~TKzEDataLevel() override;

  void Assign(const vcl::TPersistent& source) override;

  // The exporter that owns the level's collection (none without collection).
  vcl::TComponent* Exporter() const;

  // Builds ActiveEngine from ColumnSource for one run (engine Level 1), and
  // releases it again (ExportDS_DataLevelEngine.cpp).
  void CreateDataEngine();
  void FreeDataEngine();

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  int ShiftCount() const { return shiftCount_; }
  void SetShiftCount(int v) { shiftCount_ = v; }
  TKzEColumns* Columns() const { return columns_.get(); }
  void SetColumns(const TKzEColumns& v);  // copies the items
  TKzEColumnBands* Bands() const { return bands_.get(); }
  void SetBands(const TKzEColumnBands& v);  // copies the items

  vcl::TComponent* DBGrid() const { return dbGrid_; }
  // Classifies the control as a supported grid (sets IsWWGrid and
  // IsAdvStringGrid) or refuses it with message 1, keeping the previous grid
  // (ExportDS_DataLevelEngine.cpp).
  void SetDBGrid(vcl::TComponent* v);
  bde::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(bde::TDataSet* v);
  TKzECustomDataEngine* DataEngine() const { return dataEngine_; }
  void SetDataEngine(TKzECustomDataEngine* v);  // ExportDS_DataLevelEngine.cpp
  TColumnSource ColumnSource() const { return columnSource_; }
  void SetColumnSource(TColumnSource v) { columnSource_ = v; }

  // Not published.
  bool IsWWGrid() const { return isWWGrid_; }
  bool IsAdvStringGrid() const { return isAdvStringGrid_; }
  bool PredefinedColumns() const { return predefinedColumns_; }
  void SetPredefinedColumns(bool v) { predefinedColumns_ = v; }
  TKzECustomDataEngine* ActiveEngine() const { return activeEngine_; }

 protected:
  // For the grid and engine setters and the engine operations
  // (ExportDS_DataLevelEngine.cpp).
  void SetGridKind(bool isWWGrid, bool isAdvStringGrid) {
    isWWGrid_ = isWWGrid;
    isAdvStringGrid_ = isAdvStringGrid;
  }
  // Store a reference and watch its component, so that the level forgets it
  // when the component is destroyed. `asComponent` is the engine itself.
  void StoreDBGrid(vcl::TComponent* v);
  void StoreDataEngine(TKzECustomDataEngine* v, vcl::TComponent* asComponent);
  void SetActiveEngine(TKzECustomDataEngine* v) { activeEngine_ = v; }

 private:
  class TReferenceWatcher;  // clears the references when their components go
  // Watches current instead of previous (unless another reference still names it).
  void Rewatch(vcl::TComponent* previous, vcl::TComponent* current);
  void ForgetReference(vcl::TComponent* component);

  bool isWWGrid_ = false;
  bool isAdvStringGrid_ = false;
  std::string caption_;
  int shiftCount_ = 1;
  std::unique_ptr<TKzEColumns> columns_;
  std::unique_ptr<TKzEColumnBands> bands_;
  vcl::TComponent* dbGrid_ = nullptr;
  bde::TDataSet* dataSet_ = nullptr;
  TKzECustomDataEngine* dataEngine_ = nullptr;
  vcl::TComponent* dataEngineComponent_ = nullptr;
  TColumnSource columnSource_ = csDBGrid;
  bool predefinedColumns_ = false;
  TKzECustomDataEngine* activeEngine_ = nullptr;
  std::unique_ptr<TReferenceWatcher> watcher_;

  friend class TReferenceWatcher;
};

// The detail levels of an exporter.
class TKzEDataLevels : public vcl::TOwnedCollection<TKzEDataLevel> {
 public:
  VCL_CLASS_NAME(TKzEDataLevels)
  explicit TKzEDataLevels(vcl::TPersistent* owner);
};

// ---------------------------------------------------------------------------
// Root exporter class
// ---------------------------------------------------------------------------

// Settings that every exporter shares, the message lookup and the slots of
// the run's virtual operations (their base behaviour is TKzExportBaseComponent's).
class TKzECustomBaseComponent : public vcl::TComponent {
 public:
  VCL_CLASS_NAME(TKzECustomBaseComponent)
  VCL_PUBLISHED_PROPERTIES
  explicit TKzECustomBaseComponent(vcl::TComponent* owner = nullptr);
  ~TKzECustomBaseComponent() override;

  void Assign(const vcl::TPersistent& source) override;

  // The catalogue text of id, which OnGetLanguageString may replace.
  std::string GetLanguageString(int id);

  // Hands FileName with Text to the mail client (ExportDS_Actions.cpp).
  int SendMail(const std::string& fileName, const std::string& text);

  // Row number of the first data row: 1 + Header lines, + 1 with AddTitle,
  // + 1 more with AddTitle and soBlankRowAfterCaptions.
  int FirstDataRow() const;

  // Replaces color by the style's odd or even colour unless the style is esNormal.
  void GetRowColor(int rowNumber, vcl::TColor& color) const;

  // --- virtual operations, in slot order ---
  // TableType := value.
  virtual void SetTableType(TKzETableType value);
  // The format-specific body of a run; nothing here.
  virtual void ExportData();
  // Text of a field's current value.
  virtual void GetFieldStr(bde::TField* field, std::string& text) = 0;
  // Extension added to a file name without one: ".EXP" here.
  virtual std::string GetDefaultFileExt();
  virtual void CreateDataEngine() = 0;
  virtual void FreeDataEngine() = 0;
  virtual void PrepareExport() = 0;
  virtual void FinishExport() = 0;
  virtual void DoActionAfterExport() = 0;

  // --- published properties ---
  std::string About() const { return {}; }
  void SetAbout(const std::string&) {}
  bool AnimatedStatus() const { return animatedStatus_; }
  void SetAnimatedStatus(bool v) { animatedStatus_ = v; }
  TKzEDataFormats* DataFormats() const { return dataFormats_.get(); }
  void SetDataFormats(const TKzEDataFormats& v);
  const std::string& KeyGenerator() const { return keyGenerator_; }
  void SetKeyGenerator(const std::string& v) { keyGenerator_ = v; }
  bool SelectedRecord() const { return selectedRecord_; }
  void SetSelectedRecord(bool v) { selectedRecord_ = v; }
  bool BlankIfZero() const { return blankIfZero_; }
  void SetBlankIfZero(bool v) { blankIfZero_ = v; }
  TKzOptions Options() const { return options_; }
  void SetOptions(TKzOptions v) { options_ = v; }
  bool RightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(bool v) { rightToLeft_ = v; }
  TKzESendTo* SendTo() const { return sendTo_.get(); }
  void SetSendTo(const TKzESendTo& v);
  bool ExportIfEmpty() const { return exportIfEmpty_; }
  void SetExportIfEmpty(bool v) { exportIfEmpty_ = v; }
  TKzEStatistic* Statistic() const { return statistic_.get(); }
  void SetStatistic(const TKzEStatistic& v);

  // --- held here, published by subclasses ---
  TCharacterSet CharacterSet() const { return characterSet_; }
  void SetCharacterSet(TCharacterSet v) { characterSet_ = v; }
  int RowsPerFile() const { return rowsPerFile_; }
  void SetRowsPerFile(int v) { rowsPerFile_ = v; }
  bool AddTitle() const { return addTitle_; }
  void SetAddTitle(bool v) { addTitle_ = v; }
  vcl::TStrings* Header() const { return header_.get(); }
  void SetHeader(const vcl::TStrings& v);  // copies the lines
  vcl::TStrings* Footer() const { return footer_.get(); }
  void SetFooter(const vcl::TStrings& v);  // copies the lines
  TKzExportStyle* ExportStyle() const { return exportStyle_.get(); }
  void SetExportStyle(const TKzExportStyle& v);
  TKzEPageSetup* PageSetup() const { return pageSetup_.get(); }
  void SetPageSetup(const TKzEPageSetup& v);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& v) { tableName_ = v; }
  TKzETableType TableType() const { return tableType_; }

  // --- events ---
  TKzEGetLanguageStringEvent OnGetLanguageString;
  TKzEBeforeRecordEvent OnBeforeRecord;
  TKzEAfterRecordEvent OnAfterRecord;
  vcl::TNotifyEvent OnBeforeExecute;
  vcl::TNotifyEvent OnAfterExecute;
  TKzEGetFileName OnGetFileName;
  TKzEProgress OnProgress;
  TGetCellParamsEvent OnGetCellParams;

 protected:
  // For SetTableType overrides that must store the value themselves.
  void StoreTableType(TKzETableType v) { tableType_ = v; }

 private:
  std::unique_ptr<vcl::TStrings> header_;
  std::unique_ptr<vcl::TStrings> footer_;
  std::unique_ptr<TKzESendTo> sendTo_;
  std::unique_ptr<TKzExportStyle> exportStyle_;
  std::unique_ptr<TKzEPageSetup> pageSetup_;
  std::unique_ptr<TKzEStatistic> statistic_;
  std::unique_ptr<TKzEDataFormats> dataFormats_;
  bool animatedStatus_ = true;
  std::string keyGenerator_ = VersionText;
  bool selectedRecord_ = false;
  bool blankIfZero_ = false;
  TKzOptions options_ = DefaultKzOptions;
  bool rightToLeft_ = false;
  bool exportIfEmpty_ = true;
  TCharacterSet characterSet_ = csANSI_WINDOWS;
  int rowsPerFile_ = 0;
  bool addTitle_ = false;
  std::string tableName_;
  TKzETableType tableType_ = etParadox;
};

}  // namespace kz
