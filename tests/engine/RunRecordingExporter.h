#pragma once
// An in-memory exporter for tests of the run: its body walks the engine as
// the writers do and records what it saw, and it can be told to fail or to
// cancel part-way.

#include <functional>
#include <string>
#include <vector>

#include "engine/ExportDS_Run.h"
#include "engine/KzEStat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Forms.h"

namespace kztest {

class TRunRecordingExporter : public kz::TKzExportBaseComponent {
 public:
  explicit TRunRecordingExporter(vcl::TComponent* owner = nullptr) : kz::TKzExportBaseComponent(owner) {}

  // One line per record: the visible columns' texts joined by "|".
  std::vector<std::string> Records;
  std::vector<std::string> Calls;
  // What the body saw of the process state.
  char DecimalSeparatorInRun = 0;
  vcl::TCursor CursorInRun = vcl::crDefault;
  int ColumnsInRun = 0;
  bool ProgressShownInRun = false;
  int ProgressMaxInRun = -1;
  bool ProgressBarVisibleInRun = true;

  // Raised by the body before the record with this index (-1: never).
  int FailBeforeRecord = -1;
  // SetCanceled(true) after the record with this index (-1: never).
  int CancelAfterRecord = -1;
  std::function<void(TRunRecordingExporter&)> InBody;

  void ExportData() override {
    Calls.push_back("ExportData");
    DecimalSeparatorInRun = rtl::FormatSettings().DecimalSeparator;
    CursorInRun = vcl::Screen().Cursor();
    ColumnsInRun = Columns()->Count();
    ProgressShownInRun = ProgressForm() != nullptr;
    if (ProgressForm() != nullptr) {
      ProgressMaxInRun = ProgressForm()->ProgressBar.Max;
      ProgressBarVisibleInRun = ProgressForm()->ProgressBar.Visible;
    }
    if (InBody) InBody(*this);
    kz::TKzECustomDataEngine& engine = *Engine();
    engine.SavePosition();
    engine.First();
    for (int record = 0; !IsCanceled() && !engine.Eof(); ++record) {
      if (record == FailBeforeRecord)
        throw rtl::Exception("writer failed at record " + std::to_string(record));
      std::string line;
      for (int i = 0; i < Columns()->Count(); ++i) {
        kz::TKzEColumn* column = Columns()->Items(i);
        if (!column->Visible()) continue;
        std::string text;
        GetFieldStr(engine.FindField(column), text);
        if (!line.empty()) line += "|";
        line += text;
      }
      Records.push_back(line);
      if (record == CancelAfterRecord) SetCanceled(true);
      engine.Next();
    }
    engine.RestorePosition();
  }

  void PrepareExport() override {
    Calls.push_back("PrepareExport");
    kz::TKzExportBaseComponent::PrepareExport();
  }
  void FinishExport() override {
    Calls.push_back("FinishExport");
    kz::TKzExportBaseComponent::FinishExport();
  }
  void DoActionAfterExport() override {
    Calls.push_back("DoActionAfterExport");
    kz::TKzExportBaseComponent::DoActionAfterExport();
  }
};

}  // namespace kztest
