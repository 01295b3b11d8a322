// The diagnostic dumps' texts and key waits, on the headless machine with
// scripted keys.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc.h"
#include "tests/toolkit/toolkit_test.h"
#include "toolkit/dumps.h"
#include "toolkit/fonts.h"
#include "toolkit/screen.h"

namespace {

// Returns what f writes to standard output. The flush before the capture keeps earlier pending
// output out of the text; the one after f gets its own output in before the capture is read.
template <typename F>
std::string printed(F f) {
  pc::flush();
  testing::internal::CaptureStdout();
  f();
  pc::flush();
  return testing::internal::GetCapturedStdout();
}

TEST(Dumps, InternalInfo) {
  tktest::freshMachine("5 tap Space\n");
  ASSERT_EQ(initScreen(0x101), 0);
  // Set by hand, with no window opened, so that the dump has a count other than zero to show.
  tr.nrofwindows = 2;
  const uint64_t before = pc::frames();
  const std::string out = printed([] { dumpInternalInfo(); });
  EXPECT_EQ(out,
            "Internal info (typedef TR_INTERNALINFO):\n\n"
            "tr.VESAmode=257 (0x0101)\n"
            "tr.Xres=640   tr.Yres=480\n"
            "tr.BitsPerPixel=8   tr.BytesPerPixel=1   tr.BytesPerScanLine=640\n"
            "tr.timerinstalled=No\n"
            "tr.nrofwindows=2\n"
            "tr.QuickTag=FALSE\n"
            "\nHit any key...\n");
  // The dump has left the graphics mode that initScreen set for text mode 3.
  EXPECT_EQ(pc::videoMode(), 3);
  EXPECT_GE(pc::frames(), before + 4);  // it waited for the key
  // The key that ended the wait was consumed, so it cannot answer a later prompt.
  EXPECT_FALSE(pc::kbhit());
}

TEST(Dumps, WindowFlagsInBitOrder) {
  tktest::freshMachine("3 tap Enter\n");
  WINDOW win{7, 100, 100, 500, 400, "Test", WIN_CLOSEBUTTON | WIN_LASTWINDOW, nullptr};
  win.bodyXstart = 2;
  win.bodyYstart = 21;
  win.bodyXend = 398;
  win.bodyYend = 298;
  win.frameXend = 400;
  win.frameYend = 300;
  const std::string out = printed([&] { dumpWindow(&win); });
  // The window's address differs from run to run, so the text is matched in two pieces around it.
  EXPECT_NE(out.find("Window-info (typedef WINDOW):\n\nwin=0x"), std::string::npos) << out;
  EXPECT_NE(out.find("\nstartx=100   starty=100   endx=500   endy=400\nname=Test\n"
                     "flags=0x0044: WIN_CLOSEBUTTON WIN_LASTWINDOW \nbackground=0x0\n"
                     "bodyXstart=2   bodyYstart=21   bodyXend=398   bodyYend=298\n"
                     "frameXstart=0   frameYstart=0   frameXend=400   frameYend=300\n\nHit any key...\n"),
            std::string::npos)
      << out;
}

TEST(Dumps, Font) {
  tktest::freshMachine("3 tap A\n");
  tktest::FontBuilder b;
  b.height = 3;
  b.spacing = 2;
  b.interval = 5;
  // Two pixels fit in one byte of a row, hence modulo=1 below.
  b.glyphs = {{'A', {"#.", ".#", "##"}}};
  ASSERT_NE(tktest::loadTestFont(b), nullptr);
  const std::string out = printed([] { dumpFont(0); });
  EXPECT_EQ(out.find("Font-info (typedef FONT):\n\nfnt=0x"), 0u) << out;
  EXPECT_NE(out.find("\nheight=3   spacing=2   interval=5   modulo=1\ngfx=0x"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\nHit any key...\n"), std::string::npos);
  freeFonts();
}

TEST(Dumps, MemoryLines) {
  // No keys are scripted: 20 bytes make two lines, too few for the prompt.
  tktest::freshMachine();
  uint8_t data[20];
  // Bytes 0 to 3 are unprintable and show as dots; from index 4 on they are letters, 'A' + 4 =
  // 0x45 = E. The short second line gets no text column.
  for (int i = 0; i < 20; ++i) data[i] = uint8_t(i < 4 ? i : 'A' + i);
  const std::string out = printed([&] { dumpMemory(data, sizeof data); });
  EXPECT_EQ(out,
            "0000: 00 01 02 03 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ....EFGHIJKLMNOP\n"
            "0010: 51 52 53 54 \n");
}

TEST(Dumps, MemoryPagesAndEscape) {
  // 24 full lines: a prompt after 23; a key erases it and goes on
  tktest::freshMachine("4 tap Space\n");
  // 24 full lines, 0000 to 0170, and one byte more at 0180.
  static uint8_t data[16 * 24 + 1] = {};
  std::string out = printed([&] { dumpMemory(data, sizeof data); });
  const std::string prompt = "(Any key for more...)";
  ASSERT_NE(out.find(prompt), std::string::npos);
  EXPECT_EQ(out.find(prompt), out.find("0160: ") + 6 + 48 + 16 + 1);
  // Spaces between two carriage returns blank the prompt, and the next line starts in its place.
  EXPECT_NE(out.find(prompt + "\r" + std::string(70, ' ') + "\r0170: "), std::string::npos);
  EXPECT_EQ(out.substr(out.rfind("0180")), "0180: 00 \n");

  // Escape at the prompt ends the dump at once, without the last newline
  tktest::freshMachine("4 tap Escape\n");
  out = printed([&] { dumpMemory(data, sizeof data); });
  EXPECT_EQ(out.substr(out.size() - prompt.size()), prompt);
  EXPECT_EQ(out.find("0170"), std::string::npos);
}

}  // namespace
