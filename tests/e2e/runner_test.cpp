// The test harness leaves nothing behind: a run's folder goes with its last
// Result, and a folder a test makes with tempFolder goes when the test
// program ends (each test runs as a program of its own, so a folder kept
// only "for the program" was once left in /tmp by every one of them).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/runner.h"

namespace {

namespace fs = std::filesystem;

TEST(Runner, ARunsFolderGoesWithItsLastResult) {
  if (std::getenv("FUSEBRAT_E2E_KEEP")) GTEST_SKIP() << "FUSEBRAT_E2E_KEEP keeps the folders";
  std::string dir;
  {
    e2e::Run run;
    run.script = "5 tap Escape\n";
    run.maxframes = 10;
    run.shotframes = {2};
    const e2e::Result r = e2e::run(run);
    dir = r.dir;
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::exists(fs::path(dir) / "shots")) << r.describe();
  }
  EXPECT_FALSE(fs::exists(dir)) << dir;
}

TEST(Runner, ATempFolderGoesWhenTheTestProgramEnds) {
  if (std::getenv("FUSEBRAT_E2E_KEEP")) GTEST_SKIP() << "FUSEBRAT_E2E_KEEP keeps the folders";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child makes the folder, fills it and ends as a test program does.
    close(fds[0]);
    const std::string dir = e2e::tempFolder("fusebrat-runner-test");
    std::ofstream(dir + "/sheet.pcx") << "data";
    const bool made = !dir.empty() && fs::exists(dir + "/sheet.pcx");
    const std::string said = (made ? dir : std::string("!")) + "\n";
    (void)!write(fds[1], said.data(), said.size());
    close(fds[1]);
    std::exit(0);
  }
  close(fds[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(said.empty());
  ASSERT_NE(said, "!\n") << "the child could not make its folder";
  said.pop_back();
  EXPECT_TRUE(fs::path(said).filename().string().starts_with("fusebrat-runner-test-")) << said;
  EXPECT_FALSE(fs::exists(said)) << said << " was left behind";
}

}  // namespace
