// TKzECustomBaseComponent: the settings every exporter shares, the message
// lookup and the row colours of the export style.

#include "engine/ExportDS.h"

#include "engine/KzEEngine.h"

namespace kz {

// Each settings object is created here and owned for the component's life, so getters such as
// Header() and Statistic() return non-null pointers.
TKzECustomBaseComponent::TKzECustomBaseComponent(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      header_(std::make_unique<vcl::TStringList>()),
      footer_(std::make_unique<vcl::TStringList>()),
      sendTo_(std::make_unique<TKzESendTo>()),
      exportStyle_(std::make_unique<TKzExportStyle>()),
      pageSetup_(std::make_unique<TKzEPageSetup>()),
      statistic_(std::make_unique<TKzEStatistic>()),
      dataFormats_(std::make_unique<TKzEDataFormats>()) {
  sendTo_->SetEMailOpenBeforeSend(true);
  statistic_->SetUpdateStep(1);
  statistic_->SetCurrentDataLevel(nullptr);
  statistic_->SetTotalCount(0);
  // LoadRegionalSettings clears CustomDateTimeFormat, and the Boolean texts are set only after it.
  dataFormats_->LoadRegionalSettings();
  dataFormats_->SetBooleanTrue("True");
  dataFormats_->SetBooleanFalse("False");
}

TKzECustomBaseComponent::~TKzECustomBaseComponent() = default;

// Owned settings objects are assigned into rather than replaced, so pointers already handed out
// stay valid. Only totals, errors, step and result of the statistic are copied. A source that is
// not an exporter goes to TComponent::Assign.
void TKzECustomBaseComponent::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzECustomBaseComponent*>(&source);
  if (other == nullptr) {
    vcl::TComponent::Assign(source);
    return;
  }
  if (other == this) return;
  header_->Assign(*other->header_);
  footer_->Assign(*other->footer_);
  rowsPerFile_ = other->rowsPerFile_;
  // The setter is virtual, so a subclass override runs during Assign.
  SetTableType(other->tableType_);
  animatedStatus_ = other->animatedStatus_;
  dataFormats_->Assign(*other->dataFormats_);
  keyGenerator_ = other->keyGenerator_;
  selectedRecord_ = other->selectedRecord_;
  blankIfZero_ = other->blankIfZero_;
  options_ = other->options_;
  rightToLeft_ = other->rightToLeft_;
  sendTo_->Assign(*other->sendTo_);
  statistic_->Assign(*other->statistic_);
  OnGetLanguageString = other->OnGetLanguageString;
  OnBeforeRecord = other->OnBeforeRecord;
  OnAfterRecord = other->OnAfterRecord;
  OnBeforeExecute = other->OnBeforeExecute;
  OnAfterExecute = other->OnAfterExecute;
  OnGetFileName = other->OnGetFileName;
  OnProgress = other->OnProgress;
  OnGetCellParams = other->OnGetCellParams;
  addTitle_ = other->addTitle_;
  characterSet_ = other->characterSet_;
  exportStyle_->Assign(*other->exportStyle_);
  tableName_ = other->tableName_;
  pageSetup_->Assign(*other->pageSetup_);
}

std::string TKzECustomBaseComponent::GetLanguageString(int id) {
  // Lookups that must bypass the handler call CatalogueText directly.
  std::string text = CatalogueText(id);
  if (OnGetLanguageString) OnGetLanguageString(this, id, text);
  return text;
}

// Worked example: 2 header lines with AddTitle and soBlankRowAfterCaptions give 1 + 2 + 1 + 1 = 5.
int TKzECustomBaseComponent::FirstDataRow() const {
  int row = 1 + header_->Count();
  if (addTitle_) {
    ++row;
    if (options_.Contains(soBlankRowAfterCaptions)) ++row;
  }
  return row;
}

void TKzECustomBaseComponent::GetRowColor(int rowNumber, vcl::TColor& color) const {
  if (exportStyle_->Style() == esNormal) return;
  // Row 3 takes OddColor and row 4 EvenColor. A negative odd row gives -1 from %, so it takes
  // EvenColor.
  color = rowNumber % 2 == 1 ? exportStyle_->OddColor() : exportStyle_->EvenColor();
}

void TKzECustomBaseComponent::SetTableType(TKzETableType value) { tableType_ = value; }

void TKzECustomBaseComponent::ExportData() {}

std::string TKzECustomBaseComponent::GetDefaultFileExt() { return ".EXP"; }

void TKzECustomBaseComponent::SetDataFormats(const TKzEDataFormats& v) {
  // Passing the owned object itself skips the Assign, because an object cannot be copied onto
  // itself; the other setters below work the same way.
  if (&v != dataFormats_.get()) dataFormats_->Assign(v);
}

void TKzECustomBaseComponent::SetSendTo(const TKzESendTo& v) {
  if (&v != sendTo_.get()) sendTo_->Assign(v);
}

void TKzECustomBaseComponent::SetStatistic(const TKzEStatistic& v) {
  if (&v != statistic_.get()) statistic_->Assign(v);
}

void TKzECustomBaseComponent::SetHeader(const vcl::TStrings& v) {
  if (&v != header_.get()) header_->Assign(v);
}

void TKzECustomBaseComponent::SetFooter(const vcl::TStrings& v) {
  if (&v != footer_.get()) footer_->Assign(v);
}

void TKzECustomBaseComponent::SetExportStyle(const TKzExportStyle& v) {
  if (&v != exportStyle_.get()) exportStyle_->Assign(v);
}

void TKzECustomBaseComponent::SetPageSetup(const TKzEPageSetup& v) {
  if (&v != pageSetup_.get()) pageSetup_->Assign(v);
}

}  // namespace kz
