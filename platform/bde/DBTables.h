#pragma once
// TTable: the dataset over one Paradox (.db) or dBase (.dbf) file, and the
// session that holds the passwords of encrypted tables.

#include <memory>
#include <string>
#include <vector>

#include "platform/bde/DB.h"
#include "platform/bde/SalvageLog.h"

namespace bde {

class TSession {
 public:
  TSession() = default;
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;
  ~TSession();

  // Passwords tried, in the order added, when an encrypted table is opened.
  void AddPassword(const std::string& password);
  void RemoveAllPasswords();
  const std::vector<std::string>& Passwords() const { return passwords_; }

  // Code page that text of tables is delivered in; 0 (the default) means the
  // system's ANSI code page.
  int TextCodePage() const { return textCodePage_; }
  void SetTextCodePage(int codePage) { textCodePage_ = codePage; }

 private:
  std::vector<std::string> passwords_;
  int textCodePage_ = 0;
};

// The process-wide default session.
TSession& Session();

class TTable : public TDataSet {
 public:
  explicit TTable(vcl::TComponent* owner = nullptr);
  ~TTable() override;
  VCL_CLASS_NAME(TTable)

  // Folder of the table ("" = current folder).
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& value);
  // File name of the table; ".db" opens a Paradox table, ".dbf" a dBase table,
  // no extension tries ".db" then ".dbf".
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& value);

  // Code page the table's text is in, overriding what its header says
  // (0 = as a ".cpg" file beside the table says, else as the header says,
  // else as the text reads most plausibly). Set before Open.
  int TableCodePage() const { return tableCodePage_; }
  void SetTableCodePage(int codePage) { tableCodePage_ = codePage; }
  // The code page the last Open took from the table's text because nothing
  // named one; 0 when it guessed none.
  int GuessedCodePage() const { return guessedCodePage_; }

  // Salvage: a damaged table gives up what can be read (a missing memo file
  // leaves its fields empty, damaged blocks and memos are skipped) instead
  // of being refused; Salvaged() says what was given up. Set before Open.
  bool Salvage() const { return salvage_; }
  void SetSalvage(bool value) { salvage_ = value; }
  const SalvageLog& Salvaged() const { return salvaged_; }

  // The path Open reads (DatabaseName joined with TableName).
  std::string TablePath() const;
  // The files of the table found by the last Open: the table file, the memo
  // file it read, and the index files beside it.
  const std::vector<std::string>& UsedFiles() const { return usedFiles_; }

 protected:
  std::unique_ptr<TableDriver> CreateDriver() override;

 private:
  void CheckInactive() const;

  std::string databaseName_;
  std::string tableName_;
  int tableCodePage_ = 0;
  int guessedCodePage_ = 0;
  bool salvage_ = false;
  SalvageLog salvaged_;
  std::vector<std::string> usedFiles_;
};

}  // namespace bde
