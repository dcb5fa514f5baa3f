#pragma once
// Handing a written file to the user's mail program.
//
// A mail is described as the Simple MAPI records describe it (subject, note
// text, one optional attachment, recipients of class TO, CC or BCC, flags)
// and handed to `xdg-email`, each part as its own argument, without a shell.

#include <cstdint>
#include <string>
#include <vector>

namespace kz {

// Recipient classes and send flags, with the values Simple MAPI gives them.
enum TKzEMailRecipientClass : uint32_t { MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3 };
inline constexpr uint32_t MAPI_LOGON_UI = 0x00000001;
inline constexpr uint32_t MAPI_DIALOG = 0x00000008;

struct TKzEMailRecipient {
  TKzEMailRecipientClass RecipClass = MAPI_TO;
  std::string Name;
  std::string Address;
};

struct TKzEMailMessage {
  std::string Subject;
  std::string NoteText;
  std::string AttachmentPath;  // empty: no attachment
  std::vector<TKzEMailRecipient> Recipients;
  uint32_t Flags = MAPI_LOGON_UI;
};

// Appends Prefix + each ";"-separated piece of Addresses to List. Addresses
// is trimmed of blanks and control characters at both ends first; the pieces
// themselves are not trimmed, so ";;" gives an entry holding the prefix alone.
void AddRecipients(std::vector<std::string>& list, std::string addresses, const std::string& prefix);

// One recipient per entry: "CC:" or "BCC:" at its start (any case) selects
// the class and is removed; anything else is a TO recipient.
TKzEMailRecipient RecipientFromEntry(const std::string& entry);

// The `xdg-email` command line for a message: --subject, --body, --cc/--bcc
// per copy recipient, --attach, then the TO addresses. Addresses that begin
// with '-' would be read as options and are left out.
std::vector<std::string> MailHandOffCommand(const TKzEMailMessage& message);

// Runs the hand-off: 0 on success, -1 when `xdg-email` cannot be found or
// started, otherwise its exit code.
int HandOffMail(const TKzEMailMessage& message);

}  // namespace kz
