// The base of the real-window tests: one private Xvfb for the whole suite,
// and the skip (or, in CI, the failure) when the X tools are not installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/window/xsession.h"

class XTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!xsession::missingTools().empty()) return;
    // Screenshots and program output of this process only: the suites may run at once.
    std::string pattern = (std::filesystem::temp_directory_path() / "fusebrat-window-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
    else serverError = "cannot make a folder in " + std::filesystem::temp_directory_path().string();
    server = new xsession::XServer;
    if (serverError.empty()) server->start(serverError);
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

  static inline xsession::XServer* server = nullptr;
  static inline std::string serverError;
  static inline std::string folder;
};
