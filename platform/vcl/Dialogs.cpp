// Message boxes on standard error.

#include "platform/vcl/Dialogs.h"

#include <cstdio>

namespace vcl {

namespace {

// The text as one line: each line break (CR LF, LF or CR) becomes a blank.
std::string OneLine(const std::string& text) {
  // CR LF counts as one break: "a\r\nb" becomes "a b", while "a\n\nb" becomes "a  b".
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  return line;
}

// The dialog type is not printed. The flush puts the line out at once, before the caller carries
// on.
TModalResult PrintMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) {
  const std::string line = OneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return DefaultModalResult(buttons);
}

// A function-local static, created on first use and shared by every message box.
TMessageDlgHandler& Handler() {
  static TMessageDlgHandler handler = PrintMessage;
  return handler;
}

}  // namespace

// kResults is indexed by the button's enum value, so mbHelp (10) gives mrNone. Example: {mbNo,
// mbCancel} has no mbOK; mbNo (1) is found first, giving mrNo.
TModalResult DefaultModalResult(TMsgDlgButtons buttons) {
  static constexpr TModalResult kResults[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                              mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
  if (buttons.Empty() || buttons.Contains(mbOK)) return mrOk;
  for (int b = mbYes; b <= mbHelp; ++b) {
    if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) return kResults[b];
  }
  return mrOk;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  return Handler()(text, type, buttons);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtInformation, {mbOK}); }

// The previous handler is moved out first; an empty handler puts PrintMessage back.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler) {
  TMessageDlgHandler previous = std::move(Handler());
  Handler() = handler ? std::move(handler) : TMessageDlgHandler(PrintMessage);
  return previous;
}

}  // namespace vcl
