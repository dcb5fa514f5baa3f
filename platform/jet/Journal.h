#pragma once
// The rollback journal of a commit: NAME.mdb-journal beside the database holds
// the old content of every page in use that the commit overwrites, so that a
// commit stopped at any write (a crash, SIGKILL, a full disk) can be undone by
// the next program that opens the database.
//
// Layout (little-endian):
//   header, 32 bytes: "KzJetJnl", u32 format (1), u32 page size,
//                     u64 database size before the commit, u32 salt,
//                     u32 checksum of the 28 bytes before it
//   records:          u32 page number, the page's old bytes,
//                     u32 checksum of salt, page number and bytes
// A record whose checksum does not match ends the journal (its tail was being
// written when the run stopped); a header that is short or does not match
// means no page of the database was overwritten yet.
#include <cstdint>
#include <string>

namespace jet {

std::string JournalPath(const std::string& databasePath);
bool JournalExists(const std::string& databasePath);

class JournalWriter {
 public:
  // Creates the journal (replacing a stale one) and writes its header.
  JournalWriter(const std::string& databasePath, uint32_t pageSize, uint64_t databaseSize);
  // Closes the journal; it stays on disk unless Remove was called.
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void Add(uint32_t page, const uint8_t* oldBytes);
  // Syncs the journal and its folder: from here on pages in use may be
  // overwritten.
  void Seal();
  // Deletes the journal and syncs its folder (after the database is synced).
  void Remove();

 private:
  std::string path_;
  int fd_ = -1;
  uint32_t pageSize_;
  uint32_t salt_;
  uint64_t end_;
};

// Rolls the journal beside the database back into it: writes the old pages
// back, cuts the file to its old size, syncs it and deletes the journal. fd is
// the database opened for writing and locked exclusively. Returns the pages
// put back, or -1 when there was no journal.
int64_t RollBackJournal(int fd, const std::string& databasePath);

}  // namespace jet
