// The view's two planes, the monitor showing the last picture from its own
// plane, against the plain way (one plane, the picture copied to video
// memory every frame): the real game, headless, two players at one keyboard
// through every view (zoomed to keep both in sight, enlarged, wobbling,
// direct), a thunderstorm with its lights, a pause; the monitor's picture
// at every frame must be the same.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game.h"
#include "game/render/osb.h"
#include "support/testmain/testenv.h"

namespace {

constexpr int FRAMES = 460;

std::string script() {
  std::string s = "10 tap Enter\n30 tap T\n";
  const char* dirs[2][4] = {{"Right", "Down", "Left", "Up"}, {"Keypad 4", "Keypad 8", "Keypad 6", "Keypad 2"}};
  for (int f = 40, k = 0; f + 40 <= FRAMES; f += 40, ++k) {
    s += std::to_string(f) + " tap Left Ctrl\n" + std::to_string(f + 1) + " tap Right Ctrl\n";
    for (int p = 0; p < 2; ++p) {
      s += std::to_string(f + 2) + " down " + dirs[p][k % 4] + "\n";
      s += std::to_string(f + 20) + " up " + dirs[p][k % 4] + "\n";
    }
  }
  // The views in turn; a pause of twenty frames; the enlarging keys.
  s += "120 down Equals\n150 up Equals\n170 tap B\n230 tap F12\n270 tap Z\n";
  s += "290 down Space\n310 up Space\n330 down Minus\n350 up Minus\n380 tap Tab\n";
  return s;
}

// Runs the game in a child with its pictures into `folder`; its exit code.
int play(bool plain, const std::string& folder, const std::string& keys) {
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(125);  // the game's console
    testenv::clearSettings();
    std::string frames;
    for (int f = 1; f <= FRAMES; ++f) frames += (f > 1 ? "," : "") + std::to_string(f);
    setenv("FUSEBRAT_KEYS", keys.c_str(), 1);
    setenv("FUSEBRAT_SHOTS", folder.c_str(), 1);
    setenv("FUSEBRAT_SHOT_FRAMES", frames.c_str(), 1);
    setenv("FUSEBRAT_MAX_FRAMES", std::to_string(FRAMES).c_str(), 1);
    plainviewplane = plain;
    char name[] = "game", players[] = "2", local[] = "2";
    char* args[] = {name, players, local, nullptr};
    gameMain(3, args);
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ViewPlanes, TheMonitorShowsEveryFrameAsWithOnePlaneCopied) {
  char base[] = "/tmp/fusebrat-viewplanes-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::filesystem::path root = base;
  const std::string keys = (root / "keys").string();
  std::ofstream(keys) << script();
  std::filesystem::create_directory(root / "plain");
  std::filesystem::create_directory(root / "planes");
  // Stopped at FUSEBRAT_MAX_FRAMES: exit code 3.
  EXPECT_EQ(play(true, (root / "plain").string(), keys), 3);
  EXPECT_EQ(play(false, (root / "planes").string(), keys), 3);
  int compared = 0, changes = 0;
  std::string last;
  for (int f = 1; f <= FRAMES; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", f);
    const std::string a = bytesOf(root / "plain" / name), b = bytesOf(root / "planes" / name);
    ASSERT_FALSE(a.empty()) << name;
    ASSERT_TRUE(a == b) << name << " differs";
    ++compared;
    changes += a != last;
    last = a;
  }
  EXPECT_EQ(compared, FRAMES);
  EXPECT_GT(changes, FRAMES / 2);  // the pictures moved
  std::filesystem::remove_all(root);
}

}  // namespace
