// Actions after an export: opening the written file and mailing it.
#include "engine/ExportDS_Actions.h"

#include "engine/ExportDS.h"
#include "engine/ExportDS_Run.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winapi/Shell.h"

namespace kz {

// The whole list is trimmed once and then cut at each ';'. A trailing separator adds nothing,
// because the emptied rest ends the loop. For example, "a@x;b@y;" with prefix "CC:" gives "CC:a@x"
// and "CC:b@y".
void AddRecipients(std::vector<std::string>& list, std::string addresses, const std::string& prefix) {
  addresses = rtl::Trim(addresses);
  while (!addresses.empty()) {
    const size_t sep = addresses.find(';');
    if (sep == std::string::npos) {
      list.push_back(prefix + addresses);
      break;
    }
    list.push_back(prefix + addresses.substr(0, sep));
    addresses.erase(0, sep + 1);
  }
}

TKzEMailRecipient RecipientFromEntry(const std::string& entry) {
  TKzEMailRecipient recipient;
  std::string address = entry;
  // substr copes with entries shorter than the prefix. "CC:" is tested first, and that cannot
  // match a "BCC:" entry, so the order of the tests does not matter.
  if (rtl::UpperCase(entry.substr(0, 3)) == "CC:") {
    recipient.RecipClass = MAPI_CC;
    address.erase(0, 3);
  } else if (rtl::UpperCase(entry.substr(0, 4)) == "BCC:") {
    recipient.RecipClass = MAPI_BCC;
    address.erase(0, 4);
  }
  // Entries carry no separate display name, so Name and Address are the same text.
  recipient.Name = address;
  recipient.Address = address;
  return recipient;
}

std::vector<std::string> MailHandOffCommand(const TKzEMailMessage& message) {
  std::vector<std::string> argv{"xdg-email", "--subject", message.Subject, "--body", message.NoteText};
  std::vector<std::string> to;
  for (const TKzEMailRecipient& r : message.Recipients) {
    // An empty address is dropped. This covers the bare "CC:" entry that ";;" in the CC list
    // produces.
    if (r.Address.empty() || r.Address.front() == '-') continue;
    switch (r.RecipClass) {
      case MAPI_CC:
        argv.insert(argv.end(), {"--cc", r.Address});
        break;
      case MAPI_BCC:
        argv.insert(argv.end(), {"--bcc", r.Address});
        break;
      // MAPI_TO and MAPI_ORIG both end up here, among the plain addresses that follow every
      // option.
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
  // Any negative value from RunProgram becomes -1, so callers see a single code for "could not
  // run".
  return code < 0 ? -1 : code;
}

// With empty text, the file named by fileName is attached. Otherwise text is appended to the body
// after CRLF and nothing is attached. An empty EMailSubject falls back to KeyGenerator().
int TKzECustomBaseComponent::SendMail(const std::string& fileName, const std::string& text) {
  const TKzESendTo& sendTo = *SendTo();
  TKzEMailMessage message;
  message.Subject = !sendTo.EMailSubject().empty() ? sendTo.EMailSubject() : KeyGenerator();
  if (text.empty()) {
    message.AttachmentPath = fileName;
    message.NoteText = sendTo.EMailBody();
  } else {
    message.NoteText = sendTo.EMailBody() + "\r\n" + text;
  }

  std::vector<std::string> entries;
  const std::pair<const std::string*, const char*> lists[] = {
      {&sendTo.EMailRecipient(), ""}, {&sendTo.EMailCC(), "CC:"}, {&sendTo.EMailBCC(), "BCC:"}};
  // The lists are read in TO, CC, BCC order. Each entry gets the prefix that RecipientFromEntry
  // later reads back to choose its class.
  for (const auto& [addresses, prefix] : lists) {
    try {
      AddRecipients(entries, *addresses, prefix);
    } catch (const std::exception&) {
      // A list that cannot be split leaves the others in place.
    }
  }
  for (const std::string& entry : entries) message.Recipients.push_back(RecipientFromEntry(entry));

  message.Flags = MAPI_LOGON_UI;
  // The dialog flag is set when the user asked for it, or when there is no TO list. For example, a
  // mail with only CC addresses still gets MAPI_DIALOG.
  if (sendTo.EMailOpenBeforeSend() || sendTo.EMailRecipient().empty()) message.Flags |= MAPI_DIALOG;

  const int result = HandOffMail(message);
  // The result is returned whether or not the message box is shown.
  if (result != 0 && Options().Contains(soShowMessage))
    vcl::MessageDlg("Error sending mail (" + rtl::IntToStr(result) + ")", vcl::mtError,
                    vcl::TMsgDlgButtons{vcl::mbOK}, 0);
  return result;
}

void TKzExportBaseComponent::DoActionAfterExport() {
  switch (ActionAfterExport()) {
    case aeOpenView: {
      // The answer is not examined: nothing is reported without an application.
      // A name that begins with '-' is passed as a path, never as an option.
      const std::string& name = FileName();
      winapi::ShellOpen(!name.empty() && name.front() == '-' ? "./" + name : name);
      break;
    }
    case aeEMail:
      // SendMail reports a failure itself when asked to.
      SendMail(FileName(), std::string());
      break;
    case aeNone:
    default:
      break;
  }
}

}  // namespace kz
