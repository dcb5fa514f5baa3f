// Actions after an export: opening the written file and mailing it.
#include "engine/ExportDS_Actions.h"

#include "platform/rtl/StrUtils.h"
#include "platform/winapi/Shell.h"

namespace kz {

void AddRecipients(std::vector<std::string>& List, std::string Addresses,
                   const std::string& Prefix) {
  Addresses = rtl::Trim(Addresses);
  while (!Addresses.empty()) {
    const size_t sep = Addresses.find(';');
    if (sep == std::string::npos) {
      List.push_back(Prefix + Addresses);
      break;
    }
    List.push_back(Prefix + Addresses.substr(0, sep));
    Addresses.erase(0, sep + 1);
  }
}

TKzEMailRecipient RecipientFromEntry(const std::string& entry) {
  TKzEMailRecipient recipient;
  std::string address = entry;
  if (rtl::UpperCase(entry.substr(0, 3)) == "CC:") {
    recipient.RecipClass = MAPI_CC;
    address.erase(0, 3);
  } else if (rtl::UpperCase(entry.substr(0, 4)) == "BCC:") {
    recipient.RecipClass = MAPI_BCC;
    address.erase(0, 4);
  }
  recipient.Name = address;
  recipient.Address = address;
  return recipient;
}

std::vector<std::string> MailHandOffCommand(const TKzEMailMessage& message) {
  std::vector<std::string> argv{"xdg-email", "--subject", message.Subject, "--body",
                                message.NoteText};
  std::vector<std::string> to;
  for (const TKzEMailRecipient& r : message.Recipients) {
    if (r.Address.empty() || r.Address.front() == '-') continue;
    switch (r.RecipClass) {
      case MAPI_CC:
        argv.insert(argv.end(), {"--cc", r.Address});
        break;
      case MAPI_BCC:
        argv.insert(argv.end(), {"--bcc", r.Address});
        break;
      default:
        to.push_back(r.Address);
        break;
    }
  }
  if (!message.AttachmentPath.empty()) argv.insert(argv.end(), {"--attach", message.AttachmentPath});
  argv.insert(argv.end(), to.begin(), to.end());
  return argv;
}

int HandOffMail(const TKzEMailMessage& message) {
  const int code = winapi::RunProgram(MailHandOffCommand(message));
  return code < 0 ? -1 : code;
}

}  // namespace kz
