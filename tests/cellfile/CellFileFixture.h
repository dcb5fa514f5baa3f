#pragma once
// Shared setup of the cell-file exporter tests: an in-memory engine feeding a
// recording writer whose output goes to a scratch folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/cellfile/CellRecordingExporter.h"
#include "tests/support/TestEnv.h"

namespace kztest {

class CellFileTest : public ::testing::Test {
protected:
  // Rows of the engine; columns are filled from the field names unless the
  // test adds its own.
  void Use(std::vector<std::string> FieldNames, std::vector<TMemoryDataEngine::Row> Rows) {
    Engine = std::make_unique<TMemoryDataEngine>(std::move(FieldNames), std::move(Rows));
    Exporter.SetDataEngine(Engine.get());
  }
  // Rows "<field><n>" for n = 1..Count in every field.
  static std::vector<TMemoryDataEngine::Row> TextRows(const std::vector<std::string>& FieldNames, int Count) {
    std::vector<TMemoryDataEngine::Row> rows;
    for (int n = 1; n <= Count; ++n) {
      TMemoryDataEngine::Row row;
      for (const std::string& name : FieldNames) row.emplace_back(name + std::to_string(n));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  kz::TKzEColumn* AddColumn(const std::string& FieldName, const std::string& Caption, bool Visible = true) {
    kz::TKzEColumn* column = Exporter.Columns()->Add();
    column->SetFieldName(FieldName);
    column->Title()->SetCaption(Caption);
    column->SetVisible(Visible);
    return column;
  }
  void SetOptions(std::initializer_list<kz::TKzOption> Options) { Exporter.SetOptions(kz::TKzOptions(Options)); }
  void AddLines(vcl::TStrings* Lines, std::initializer_list<std::string> Texts) {
    for (const std::string& text : Texts) Lines->Add(text);
  }
  std::string OutputPath(const std::string& Name = "data.xls") const { return (Dir / Name).string(); }

  // Runs the export into OutputPath() and expects the given result.
  void Run(kz::TKzEResult Expected = kz::erCompleted) {
    if (Exporter.FileName().empty() || Exporter.FileName().find(Dir.Path().string()) != 0)
      Exporter.SetFileName(OutputPath());
    Exporter.Execute();
    ASSERT_EQ(Exporter.Statistic()->Result(), Expected) << Exporter.LastErrorMessage();
  }

  TempDir Dir;
  std::unique_ptr<TMemoryDataEngine> Engine;
  TCellRecordingExporter Exporter;  // after Engine, so that it goes first
};

}  // namespace kztest
