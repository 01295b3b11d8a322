// Files the programs are pointed at: a folder (or a named pipe) where a data
// file should be is refused as a file that cannot be opened, not read as
// empty, endless or waited on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "fusebrat-files-XXXXXX").string();
    path = mkdtemp(name.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(DataFiles, OnlyAPlainFileOpens) {
  TempFolder data;
  fs::create_directory(data.path / "tiles1.pcx");
  std::ofstream(data.path / "tiles2.pcx") << "pcx";
  ASSERT_EQ(mkfifo((data.path / "toons.pcx").c_str(), 0600), 0);
  fs::create_symlink(data.path / "tiles2.pcx", data.path / "dizadoze.pcx");
  pc::machine::setDataFolder(data.path);

  errno = 0;
  EXPECT_EQ(pc::openData("tiles1.pcx", "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(pc::openData("anims.pcx", "rb"), nullptr);  // missing
  EXPECT_EQ(pc::openData("toons.pcx", "rb"), nullptr);  // a named pipe: no waiting for a writer
  std::FILE* linked = pc::openData("dizadoze.pcx", "rb");  // a link to a plain file
  ASSERT_NE(linked, nullptr);
  std::fclose(linked);
  std::FILE* file = pc::openData("tiles2.pcx", "rb");
  ASSERT_NE(file, nullptr);
  char text[4] = {};
  EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
  EXPECT_STREQ(text, "pcx");
  std::fclose(file);
  pc::machine::setDataFolder("");
}

TEST(Script, AFolderIsNoScript) {
  TempFolder folder;
  std::vector<pc::ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(pc::loadScript(folder.path.string(), events, error));
  EXPECT_NE(error.find("cannot read the input script"), std::string::npos) << error;
  EXPECT_NE(error.find("directory"), std::string::npos) << error;

  // A file beside it still loads.
  const fs::path script = folder.path / "keys.txt";
  std::ofstream(script) << "10 tap Enter\n";
  error.clear();
  EXPECT_TRUE(pc::loadScript(script.string(), events, error)) << error;
  EXPECT_EQ(events.size(), 2u);  // down, and up a frame later
}

}  // namespace
