// The base of the real-window tests: one private Xvfb for the whole suite,
// and the skip (or, in CI, the failure) when the X tools are not installed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/xsession/xsession.h"

class XTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startServer(true); }
  // The suite's server; without `autorepeat`, a key held down sends one press.
  static void startServer(bool autorepeat) {
    if (!xsession::missingTools().empty()) return;
    // Screenshots and program output of this process only: the suites may run at once.
    std::string pattern = (std::filesystem::temp_directory_path() / "fusebrat-window-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
    else serverError = "cannot make a folder in " + std::filesystem::temp_directory_path().string();
    server = new xsession::XServer;
    if (serverError.empty()) server->start(serverError, autorepeat);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    folder.clear();
  }

  void SetUp() override {
    if (const std::string missing = xsession::missingTools(); !missing.empty()) {
      // ./dev deps installs them; a CI machine without them is broken.
      if (std::getenv("CI")) FAIL() << missing << " not installed (./dev deps installs them)";
      GTEST_SKIP() << "real-window test skipped: " << missing << " not installed (./dev deps installs them)";
    }
    ASSERT_TRUE(server && serverError.empty()) << serverError;
  }

  static const std::string& display() { return server->display(); }

  // Screenshots of `window` into `shot` until `seen` holds for one, at most
  // about 10 s.
  template <class Seen>
  static bool screenUntil(const std::string& window, xsession::Shot& shot, Seen seen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      std::string error;
      if (!xsession::screenshot(display(), window, folder, shot, error)) {
        ADD_FAILURE() << error;
        return false;
      }
      if (seen()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static inline xsession::XServer* server = nullptr;
  static inline std::string serverError;
  static inline std::string folder;
};
