#pragma once
// Shared setup of the cell-file exporter tests: an in-memory engine feeding a
// recording writer whose output goes to a scratch folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cellfile/CellRecordingExporter.h"
#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/support/TestEnv.h"

namespace kztest {

class CellFileTest : public ::testing::Test {
 protected:
  // Rows of the engine; columns are filled from the field names unless the
  // test adds its own.
  void Use(std::vector<std::string> fieldNames, std::vector<TMemoryDataEngine::Row> rows) {
    engine_ = std::make_unique<TMemoryDataEngine>(std::move(fieldNames), std::move(rows));
    exporter_.SetDataEngine(engine_.get());
  }
  // Rows "<field><n>" for n = 1..Count in every field.
  static std::vector<TMemoryDataEngine::Row> TextRows(const std::vector<std::string>& fieldNames, int count) {
    std::vector<TMemoryDataEngine::Row> rows;
    for (int n = 1; n <= count; ++n) {
      TMemoryDataEngine::Row row;
      for (const std::string& name : fieldNames) row.emplace_back(name + std::to_string(n));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  kz::TKzEColumn* AddColumn(const std::string& fieldName, const std::string& caption, bool visible = true) {
    kz::TKzEColumn* column = exporter_.Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(caption);
    column->SetVisible(visible);
    return column;
  }
  void SetOptions(std::initializer_list<kz::TKzOption> options) {
    exporter_.SetOptions(kz::TKzOptions(options));
  }
  void AddLines(vcl::TStrings* lines, std::initializer_list<std::string> texts) {
    for (const std::string& text : texts) lines->Add(text);
  }
  std::string OutputPath(const std::string& name = "data.xls") const { return (dir_ / name).string(); }

  // Runs the export into OutputPath() and expects the given result.
  void Run(kz::TKzEResult expected = kz::erCompleted) {
    if (exporter_.FileName().empty() || exporter_.FileName().find(dir_.Path().string()) != 0)
      exporter_.SetFileName(OutputPath());
    exporter_.Execute();
    ASSERT_EQ(exporter_.Statistic()->Result(), expected) << exporter_.LastErrorMessage();
  }

  TempDir dir_;
  std::unique_ptr<TMemoryDataEngine> engine_;
  TCellRecordingExporter exporter_;  // after Engine, so that it goes first
};

}  // namespace kztest
