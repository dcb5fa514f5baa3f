#include "engine/KzEStat.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace kz {

namespace {

// Set by the SIGINT handler, taken by ProcessMessages of the shown window.
volatile std::sig_atomic_t gInterruptPending = 0;

extern "C" void OnInterrupt(int) { gInterruptPending = 1; }

constexpr int kBarWidth = 20;
// The shortest time between two draws of a run's progress.
constexpr std::chrono::milliseconds kRedrawInterval(100);

}  // namespace

TfrmKzEProcess::TfrmKzEProcess(std::FILE* drawOn) : out_(drawOn) {
  if (!out_ && isatty(STDERR_FILENO)) out_ = stderr;
  FormCreate();
}

TfrmKzEProcess::~TfrmKzEProcess() { Hide(); }

void TfrmKzEProcess::FormCreate() {
  Animation = TKzEAnimation{};
  canceled_ = false;
}

void TfrmKzEProcess::btnCancelClick() { canceled_ = true; }

void TfrmKzEProcess::FormClose() {
  // Closing the window counts as a cancel request; the window is only hidden.
  canceled_ = true;
  Hide();
}

void TfrmKzEProcess::Show() {
  // Only a window that is drawn can be canceled with Ctrl-C.
  if (!signalInstalled_ && out_ != nullptr) {
    gInterruptPending = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    signalInstalled_ = sigaction(SIGINT, &action, &previousAction_) == 0;
  }
  visible_ = true;
  Repaint();
}

void TfrmKzEProcess::Hide() {
  if (signalInstalled_) {
    ProcessMessages();
    sigaction(SIGINT, &previousAction_, nullptr);
    signalInstalled_ = false;
  }
  if (visible_) ClearLine();
  visible_ = false;
}

void TfrmKzEProcess::ProcessMessages() {
  if (signalInstalled_ && gInterruptPending) {
    gInterruptPending = 0;
    btnCancelClick();
  }
}

bool TfrmKzEProcess::Canceled() {
  ProcessMessages();
  return canceled_;
}

std::string TfrmKzEProcess::RenderLine() const {
  std::string line = Caption;
  if (!line.empty() && !lblStatus.empty()) line += ": ";
  line += lblStatus;
  if (ProgressBar.Visible && (ProgressBar.Min != 0 || ProgressBar.Max != 0)) {
    long long range = static_cast<long long>(ProgressBar.Max) - ProgressBar.Min;
    long long pos = static_cast<long long>(ProgressBar.Position) - ProgressBar.Min;
    long long filled = range > 0 ? std::clamp(pos * kBarWidth / range, 0LL, 1LL * kBarWidth) : 0;
    line += " [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarWidth - filled), ' ');
    line += "]";
  }
  return line;
}

void TfrmKzEProcess::Repaint() {
  if (!out_ || !visible_) return;
  std::string line = RenderLine();
  // A line wider than the terminal would wrap and could not be redrawn in place.
  struct winsize size {};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
    line.resize(size.ws_col - 1u);
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
  lastDrawn_ = std::chrono::steady_clock::now();
}

void TfrmKzEProcess::RepaintThrottled(bool final) {
  if (!out_ || !visible_) return;
  if (!final && std::chrono::steady_clock::now() - lastDrawn_ < kRedrawInterval) return;
  Repaint();
}

void TfrmKzEProcess::ClearLine() {
  if (!out_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
}

}  // namespace kz
