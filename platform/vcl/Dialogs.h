#pragma once
// Message boxes. There is no screen: a message box prints its text as one
// line on standard error and answers as if its default button was pressed.
// Tests (and programs) may install their own handler.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/Set.h"

namespace vcl {

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn, uint16_t>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Shows text; returns the modal result of the default button: mrOk when mbOK
// is among the buttons, else the result of the first button in declaration
// order (mbYes before mbNo ...); mrOk for an empty set.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// An information box with one OK button.
void ShowMessage(const std::string& text);

// The default button's result for a button set (what MessageDlg answers).
TModalResult DefaultModalResult(TMsgDlgButtons buttons);

// Who shows message boxes. The default handler prints the text, line breaks
// turned into blanks, followed by a newline on standard error, and answers
// DefaultModalResult(buttons). Returns the previous handler; an empty handler
// restores the default.
using TMessageDlgHandler =
    std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)>;
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler);

}  // namespace vcl
