/*
 * Tests the console progress window. RenderLine builds "caption: status" and appends a twenty-cell
 * bar only when the bar has a range. Repaint writes to the given stream only while the window is
 * shown, and hiding or destroying the window clears the line. While the window is shown, SIGINT
 * marks the run canceled instead of reaching the previous handler, and that handler is back once
 * the window is hidden. A cancel click cancels but leaves the window visible; closing the window
 * cancels and hides it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/KzEStat.h"

namespace kz {
namespace {

volatile std::sig_atomic_t gOwnHandlerCalls = 0;
extern "C" void CountingHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

// Returns everything written to the stream so far, so a test can check a window's output after the
// window is gone.
std::string Drawn(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fseek(f, 0, SEEK_END);  // ready for writing again
  return text;
}

TEST(ProgressWindow, LineShowsCaptionStatusAndBarOnlyWithARange) {
  TfrmKzEProcess form(nullptr);
  form.Caption = "KzExport 4.93";
  form.lblStatus = "Exporting... (5/10)";
  form.ProgressBar = {0, 10, 5, true};
  // Position 5 in the range 0..10 fills half of the twenty cells, giving ten '#' and ten spaces.
  EXPECT_EQ(form.RenderLine(), "KzExport 4.93: Exporting... (5/10) [##########          ]");
  form.ProgressBar = {0, 0, 0, true};
  EXPECT_EQ(form.RenderLine(), "KzExport 4.93: Exporting... (5/10)");
}

TEST(ProgressWindow, DrawsOnlyWhileShownAndClearsItsLine) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  {
    TfrmKzEProcess form(sink);
    form.lblStatus = "hidden";
    form.Repaint();
    EXPECT_EQ(Drawn(sink), "");
    form.Show();
    form.lblStatus = "shown";
    form.Repaint();
    form.Hide();
  }
  const std::string drawn = Drawn(sink);
  EXPECT_NE(drawn.find("\rshown [######              ]\x1b[K"), std::string::npos) << drawn;
  // The clearing sequence is the last thing written, after the drawn line.
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
  std::fclose(sink);
}

TEST(ProgressWindow, CtrlCWhileShownIsCancelAndPreviousHandlerComesBack) {
  struct sigaction own {
  }, saved{};
  own.sa_handler = CountingHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &own, &saved), 0);
  gOwnHandlerCalls = 0;
  std::FILE* terminal = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  {
    TfrmKzEProcess form(terminal);
    form.Show();
    EXPECT_FALSE(form.Canceled());
    std::raise(SIGINT);
    // The signal is taken by the shown window, so the test's own handler has not run yet.
    EXPECT_EQ(gOwnHandlerCalls, 0);
    EXPECT_TRUE(form.Canceled());
    form.Hide();
    std::raise(SIGINT);
    EXPECT_EQ(gOwnHandlerCalls, 1);
  }
  {
    TfrmKzEProcess undrawn(nullptr);  // standard error is no terminal here
    undrawn.Show();
    std::raise(SIGINT);
    // A window with no stream only takes SIGINT when standard error is a terminal; otherwise the
    // raise reaches the test's handler and the count rises to 2.
    EXPECT_EQ(gOwnHandlerCalls, isatty(STDERR_FILENO) ? 1 : 2);
  }
  std::fclose(terminal);
  // Puts back the handler that was in place before this test.
  sigaction(SIGINT, &saved, nullptr);
}

TEST(ProgressWindow, CloseCountsAsCancelAndCancelClickKeepsWindowOpen) {
  TfrmKzEProcess form(nullptr);
  form.Show();
  form.btnCancelClick();
  EXPECT_TRUE(form.Canceled());
  EXPECT_TRUE(form.Visible());
  TfrmKzEProcess other(nullptr);
  other.Show();
  other.FormClose();
  EXPECT_TRUE(other.Canceled());
  EXPECT_FALSE(other.Visible());
}

}  // namespace
}  // namespace kz
