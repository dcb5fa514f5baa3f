// Cell-file exporter throughput: a synthetic engine of N records with four
// columns feeds a minimal text writer (one line per cell). Prints records per
// second and the peak resident memory, which must not grow with N.
//
//   bench_cellfile [records...]      (default: 100000 1000000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/ProcessUsage.h"
#include "cellfile/KzE2Cell.h"
#include "platform/winapi/FileSystem.h"

namespace {

// Generates its records on the fly: nothing is held per record.
class TSyntheticEngine : public kz::TKzECustomDataEngine {
 public:
  explicit TSyntheticEngine(int count) : count_(count) {}
  // Calls the base FillColumns first, then adds four columns whose field name and caption are both
  // the same name; GetFieldValue tells them apart by that field name.
  void FillColumns(kz::TKzEColumns* columns, kz::TKzEColumnBands* bands, bool reverse) override {
    kz::TKzECustomDataEngine::FillColumns(columns, bands, reverse);
    for (const char* name : {"ID", "NAME", "AMOUNT", "NOTE"}) {
      kz::TKzEColumn* column = columns->Add();
      column->SetFieldName(name);
      column->Title()->SetCaption(name);
    }
  }
  // The cursor is the index alone: with a count of 0, First leaves Eof already true, so the run
  // writes no records.
  bool Eof() override { return index_ >= count_; }
  void First() override { index_ = 0; }
  void Next() override { ++index_; }
  int RecordCount() override { return count_; }
  // ID is one-based and AMOUNT is a quarter of the index; for index 3 that gives 4, 0.75, and
  // "NAME 3" or "NOTE 3" for the two text columns.
  void GetFieldValue(kz::TKzEColumn* column, rtl::Variant& value) override {
    const std::string& name = column->FieldName();
    if (name == "ID")
      value = rtl::Variant(index_ + 1);
    else if (name == "AMOUNT")
      value = rtl::Variant(index_ * 0.25);
    else
      value = rtl::Variant(name + " " + std::to_string(index_));
  }

 private:
  int count_;
  int index_ = 0;
};

// One line "row,col:text" per cell.
class TLineWriter : public kz::TKzExportToCellFile {
 public:
  // Runs the base WriteData before appending its own line; row 2, column 1, text "7" gives
  // "2,1:7\r\n".
  void WriteData(bde::TField* field, kz::TCellType cellType, int row, int col, const std::string& text,
                 vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override {
    kz::TKzExportToCellFile::WriteData(field, cellType, row, col, text, alignment, font, background);
    WriteString(std::to_string(row) + "," + std::to_string(col) + ":" + text + "\r\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100000, 1000000};
  const std::string file = winapi::TempDirectory() + "kz_bench_cellfile.txt";

  for (int count : counts) {
    TSyntheticEngine engine(count);
    TLineWriter writer;
    writer.SetAnimatedStatus(false);
    writer.SetOptions(kz::TKzOptions{kz::soBlankRowAfterCaptions});
    writer.SetAddTitle(true);
    writer.SetColumnSource(kz::csDataEngine);
    writer.SetDataEngine(&engine);
    writer.SetFileName(file);
    // Only Execute is timed; setting up the writer and engine stays outside the measure.
    const auto start = std::chrono::steady_clock::now();
    writer.Execute();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (writer.Statistic()->Result() != kz::erCompleted) {
      std::fprintf(stderr, "bench_cellfile: run failed: %s\n", writer.LastErrorMessage().c_str());
      return 1;
    }
    // The peak is the whole process's maximum so far, so a later count never reports less than an
    // earlier one, and the same figure across counts means the run did not grow.
    std::printf("cellfile %d records: %.0f records/s, peak memory %ld KiB\n", count,
                seconds > 0 ? count / seconds : 0.0, kzbench::PeakRssKiB());
  }
  // The single output file is shared by every count and removed once here; an early failure return
  // leaves it behind.
  std::remove(file.c_str());
  return 0;
}
