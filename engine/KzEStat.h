#pragma once
// The progress window shown while an export runs.
//
// On this platform the window is a one-line display on standard error: the
// caption, the status text and a bar, drawn only when standard error is a
// terminal. While such a window is shown, Ctrl-C (SIGINT) is its Cancel
// button; the previous signal handling comes back when the window is hidden
// or destroyed. Without a terminal the window keeps only its texts and the
// flag, and Ctrl-C keeps its usual meaning.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

namespace kz {

// The bar of the window: range, position and whether it is drawn.
struct TKzEProgressBar {
  int Min = 0;
  int Max = 100;
  int Position = 34;
  bool Visible = true;
};

// The animation of files being copied: only its running state is kept.
struct TKzEAnimation {
  bool Active = false;
  int StopFrame = 34;
};

class TfrmKzEProcess {
 public:
  // Creates the window (runs FormCreate). `drawOn` receives the drawn line;
  // nullptr draws on standard error when it is a terminal, and nowhere else.
  explicit TfrmKzEProcess(std::FILE* drawOn = nullptr);
  ~TfrmKzEProcess();
  TfrmKzEProcess(const TfrmKzEProcess&) = delete;
  TfrmKzEProcess& operator=(const TfrmKzEProcess&) = delete;

  // Window caption, status label and cancel button caption.
  std::string Caption;
  std::string lblStatus;
  std::string btnCancel = "&Cancel";
  TKzEProgressBar ProgressBar;
  TKzEAnimation Animation;

  // Form handlers.
  void FormCreate();
  void btnCancelClick();
  void FormClose();

  // Shows the window modeless; while a drawn window is shown, SIGINT requests
  // a cancel.
  void Show();
  // Hides the window and gives SIGINT back to its previous handler.
  void Hide();
  bool Visible() const { return visible_; }
  // Draws the window again at once (when it has somewhere to draw).
  void Repaint();
  // Draws the window again unless it was drawn less than a tenth of a second
  // ago; Final (the last step of the run) always draws.
  void RepaintThrottled(bool final);
  // Delivers pending input: a Ctrl-C received since the last call clicks Cancel.
  void ProcessMessages();

  // The cancel request (pending Ctrl-C included).
  bool Canceled();
  void SetCanceled(bool value) { canceled_ = value; }

  // The line the window draws: caption, status text and the bar when visible.
  std::string RenderLine() const;

 private:
  std::FILE* out_ = nullptr;
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool visible_ = false;
  bool canceled_ = false;
  bool signalInstalled_ = false;
  struct sigaction previousAction_ {};
  void ClearLine();
};

}  // namespace kz
