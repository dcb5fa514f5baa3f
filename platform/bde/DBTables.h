#pragma once
// TTable: the dataset over one Paradox (.db) or dBase (.dbf) file, and the
// session that holds the passwords of encrypted tables.

#include <memory>
#include <string>
#include <vector>

#include "platform/bde/DB.h"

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
  // (0 = as the header says). Set before Open.
  int TableCodePage() const { return tableCodePage_; }
  void SetTableCodePage(int codePage) { tableCodePage_ = codePage; }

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
  std::vector<std::string> usedFiles_;
};

}  // namespace bde
