#pragma once
// KzE2Cell: the cell-file exporter, base of the writers that produce a
// document made of rows of cells (spreadsheet, HTML page, RTF table).
//
// TKzExportToCellFile turns an export run into a fixed sequence of calls on
// its virtual operations: per output file BeginFile -> CreateFileStream ->
// WriteFileBegin -> WriteDimension -> WriteColWidth... -> WriteHeader ->
// WriteTitles -> WriteRecord per record -> EndFile -> WriteTableEnd ->
// WriteFooter -> WriteFileEnd. A writer overrides the Write* operations to
// produce its format and calls the inherited operation as part of its own.
//
// Files: KzE2Cell.cpp (class, record loop, data engines, character sets),
// KzE2Cell_Files.cpp (output files, header and footer, row bookkeeping),
// KzE2Cell_Layouts.cpp (title rows, the three row layouts, detail levels).

#include <memory>
#include <string>
#include <vector>

#include "cellfile/CharacterSets.h"
#include "engine/ExportDS_Cell.h"
#include "engine/ExportDS_Run.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streams.h"
#include "platform/winapi/ReplacingFile.h"

namespace kz {

// Name of output file FileNumber of a split run: FileName itself for 0 or
// less, else the number padded to three digits in front of the extension
// (data.xls -> data001.xls, data -> data001, data.xls/1234 -> data1234.xls).
std::string NumberedFileName(const std::string& fileName, int fileNumber);

// The text shown for a binary value in a cell.
inline constexpr const char* BlobPlaceholder = "(BLOB)";

// A control byte that no text output carries as itself: every C0 byte but
// tab, CR and LF (NUL and the others come from memos written by programs).
// The HTML, RTF and XML writers leave them out and count them.
constexpr bool IsUnwrittenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n'; }

// True for a graphic blob field that holds a value: its cell is a picture.
bool IsGraphicValue(bde::TField* field);

class TKzExportToCellFile : public TKzExportBaseComponent {
 public:
  explicit TKzExportToCellFile(vcl::TComponent* owner = nullptr);
  ~TKzExportToCellFile() override;

  // ---- Export base overrides ----
  // Runs ExportRecords.
  void ExportData() override;
  // Also builds the engine of every detail level and fills its columns.
  void CreateDataEngine() override;
  // Also releases the detail levels' engines and their filled columns.
  void FreeDataEngine() override;
  // Numbers, money, dates and times in their value look (ValueLookOf), but
  // under soFieldMask. Binary content never goes into a text cell: a binary,
  // bytes, OLE or typed-binary value, and a formatted memo whose text holds
  // NUL bytes, become BlobPlaceholder. Graphic values keep their bytes for the
  // picture.
  void GetFieldStr(bde::TField* field, std::string& text) override;

  // ---- Virtual operations, in this order after those of the export base ----

  // True when the format allows appending to an existing file (soMergeData).
  virtual bool CanMergeData();
  // False for a writer that writes no title rows.
  virtual bool CanExportTitles();
  // Opens the output file: nothing for an empty name; appends to an existing
  // file under soMergeData when CanMergeData; otherwise creates (truncates).
  // The stream writes a temporary file beside FileName (PendingFile), which
  // takes FileName's place when the run's output is complete (see EndFile);
  // a run that fails leaves FileName as it was.
  virtual void CreateFileStream(const std::string& fileName);
  // Header lines as rows (column 1), each through OnGetCellParams.
  virtual void WriteHeader();
  // Footer lines as rows after the last record, then WriteFileEnd.
  virtual void WriteFooter();
  // The bytes of Text into the output file; nothing while no file is open.
  virtual void WriteString(const std::string& text);
  // FlushCounter := 0; Statistic.CurrentRow := 0.
  virtual void WriteFileBegin();
  virtual void WriteFileEnd();
  // rowCount rows, colCount columns (the column count plus one).
  virtual void WriteDimension(int rowCount, int colCount);
  virtual void WriteColWidth(int index, int width);
  // TableOpen := True.
  virtual void WriteTableBegin();
  // TableOpen := False, only while Statistic.CurrentLevel is 0.
  virtual void WriteTableEnd();
  // Statistic.CurrentColumn := 0.
  virtual void WriteRowBegin();
  // Flush check, then Statistic.CurrentRow + 1.
  virtual void WriteRowEnd();
  // One cell of a record, with its typed value and its text made on demand.
  // Base: WriteData with the cell's field, type, text and look; a writer that
  // takes typed values overrides it and asks for the text only where it
  // needs it.
  virtual void WriteCell(TKzECell& cell, int row, int col);
  // One cell; Field and Font may be none. Base: Statistic.CurrentColumn := col.
  virtual void WriteData(bde::TField* field, TCellType cellType, int row, int col, const std::string& text,
                         vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background);
  // A band caption over span columns. Base: WriteData(none, ...) at row,
  // col; span is not used.
  virtual void WriteMergedTitle(TCellType cellType, int row, int col, int span, const std::string& text,
                                vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background);
  // Starts output file FileNumber (ends the previous one when FileNumber > 0):
  // name, OnGetFileName, CreateFileStream, WriteFileBegin, dimensions and
  // column widths, WriteHeader, WriteTitles.
  virtual void BeginFile(const std::string& fileName, int fileNumber);
  // When a file is open: WriteTableEnd, WriteFooter and close the file. In
  // the record loop the complete file waits for the end of the run, when all
  // files of the output (each file of a split run, every picture) take their
  // names together; called outside the loop, EndFile gives them their names
  // at once.
  virtual void EndFile();
  // Drops the output unfinished: the open file, the files completed before
  // in the run and the further files; every earlier file of their names
  // stays as it was.
  void AbandonFile();
  // A further file of the output (a picture beside a page), written to its
  // Path(): it takes its name with the output files, never alone. Throws
  // rtl::EInOutError naming Target.
  winapi::TReplacingFile& AddOutputFile(const std::string& target);

  // ---- State the writers read ----

  bool TableOpen() const { return tableOpen_; }
  // The output file of the current file, or none.
  vcl::TFileStream* OutputStream() const { return outputStream_.get(); }
  // The temporary file behind OutputStream, or none. A writer that writes its
  // file through a library of its own writes to PendingFile()->Path().
  winapi::TReplacingFile* PendingFile() const { return pendingFile_.get(); }
  int TitleRowCount() const { return titleRowCount_; }
  int RecordsToExport() const { return recordsToExport_; }
  // The cell being built: header, footer, band, caption and record cells
  // pass through it, and OnGetCellParams receives its members by reference.
  TKzECell& CurrentCell() { return currentCell_; }
  // Flushes of the output file to the disk during the last record loop.
  int FlushCount() const { return flushCount_; }

 protected:
  // The record loop run by ExportData.
  void ExportRecords();

  // Band row, caption row and blank row after captions of one table.
  void WriteTitles(TKzECustomDataEngine* engine, TKzEColumns* columns);
  // One record in the current layout, then the detail levels under it.
  void WriteRecord(TKzECustomDataEngine* engine, TKzEColumns* columns, TKzEDataLevels* levels,
                   int recordNumber, int& recordRow);

  // CurrentCell's text converted by CharacterSet (made first when it is not).
  void ConvertCurrentText();
  // OnGetCellParams on CurrentCell, when assigned; a text it changes is
  // recorded as the event's.
  void DoGetCellParams(bde::TField* field);

 private:
  int ComputeTitleRowCount();
  // Refuses, before any file is made, a run whose output files (each file of
  // a split run) include one of the source files.
  void CheckTargetFiles(const std::string& fileName) const;
  // Title rows plus the records that output file FileNumber will hold.
  int FileRowCount(int fileNumber) const;
  void WriteDimensionAndWidths(int rowCount);
  // Adds a file to those that wait for the end of the run.
  void HoldOutputFile(std::unique_ptr<winapi::TReplacingFile> file);
  // Gives every waiting file its name (CommitTogether).
  void CommitOutputFiles();
  void WriteLine(const std::string& line, int row, bool styleColor, int colorRow);

  // Field, Text and CellType of a record cell.
  void FillRecordCell(TKzECustomDataEngine* engine, TKzEColumn* column, int recordNumber);
  // Caption and optional blank cell beside a value in the tabular form.
  void WriteTabularCaption(TKzEColumn* column, int recordRow);
  void WriteDetailLevels(TKzEDataLevels* levels, int& recordRow);

  std::unique_ptr<vcl::TFileStream> outputStream_;
  std::unique_ptr<winapi::TReplacingFile> pendingFile_;
  // Complete files and further files that wait for the end of the run, in
  // the order they take their names: a page after its pictures.
  std::vector<std::unique_ptr<winapi::TReplacingFile>> outputFiles_;
  // Set while the record loop runs: EndFile leaves the files waiting.
  bool holdOutputFiles_ = false;
  int flushCounter_ = 0;
  int flushCount_ = 0;
  int recordsToExport_ = 0;
  int titleRowCount_ = 0;
  bool tableOpen_ = false;
  TKzECell currentCell_;
};

}  // namespace kz
