/*
 * Builds the key scripts and run settings for stations of a network game, then judges what they
 * printed. A test gives the text from script() to station(), runs the resulting e2e::Run objects
 * together and hands the results to expectInSync(), which cuts out each station's tick and
 * checksum line with summary() and compares them.
 */
#include "tests/e2e/netplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tests/e2e/soakscript.h"

namespace netplay {

std::string script(uint32_t seed, uint32_t frames, bool twoplayers) {
  e2e::SoakOptions o;
  o.seed = seed;
  o.frames = frames;
  o.twoplayers = twoplayers;
  std::string text = e2e::soakScript(o);
  const uint32_t escape = e2e::soakEscapeFrame(o);
  // Frames are absolute: with an escape frame of 2500 the extra taps come at 2700, 2800 and 2900.
  for (uint32_t f : {escape + 200, escape + 300, escape + 400}) text += std::to_string(f) + " tap Escape\n";
  return text;
}

e2e::Run station(std::vector<std::string> args, uint16_t port, std::string keys, double delay) {
  e2e::Run run;
  run.args = std::move(args);
  run.startdelay = delay;
  run.script = std::move(keys);
  run.env = {{"FUSEBRAT_NET_PORT", std::to_string(port)}, {"FUSEBRAT_NETPLAY", "1"}};
  run.timeoutseconds = 150;
  run.maxframes = 600;  // frames in host time do not count; the help after a game does
  run.nice = STATION_NICE;
  return run;
}

std::string summary(const std::string& out) {
  const size_t at = out.find("Network game: ticks ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

long ticks(const std::string& line) {
  // strtol stops at the comma, so "ticks 2210, state" gives 2210; the -1 for an empty line fails a
  // minimum of 0 or more.
  return line.empty() ? -1 : std::strtol(line.c_str() + std::strlen("Network game: ticks "), nullptr, 10);
}

void expectInSync(const std::vector<e2e::Result>& results, long minticks) {
  std::set<std::string> lines;
  for (size_t i = 0; i < results.size(); ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE("station " + std::to_string(i));
    EXPECT_EQ(r.exitcode, 0) << r.describe();
    EXPECT_NE(r.out.find("\n                 connection complete\n"), std::string::npos) << r.describe();
    EXPECT_EQ(r.out.find("Sorry!"), std::string::npos) << "the game goes on";
    EXPECT_EQ(r.out.find("MULTI_lockstep()"), std::string::npos) << r.describe();
    const std::string line = summary(r.out);
    EXPECT_NE(r.out.find("Number of IRQ-overruns: "), std::string::npos);
    EXPECT_LT(r.out.find("Number of IRQ-overruns: "), r.out.find(line)) << "after the frame statistics";
    EXPECT_GE(ticks(line), minticks) << r.describe();
    // "Network game: ticks N, state checksum XXXXXXXX"
    EXPECT_NE(line.find(", state checksum "), std::string::npos) << line;
    // ", state checksum " is 17 characters long, so exactly eight must follow it up to the line's
    // end.
    EXPECT_EQ(line.size() - line.find(", state checksum ") - 17, 8u) << line;
    // Equal lines collapse into one entry, so a single differing tick count or checksum makes the
    // set larger than 1.
    lines.insert(line);
    // Searching past the summary finds a later line with the same prefix, which is printed but not
    // checked.
    const size_t waits = r.out.find("Network game: ", r.out.find(line) + line.size());
    if (waits != std::string::npos)
      std::printf("station %zu: %s\n", i, r.out.substr(waits, r.out.find('\n', waits) - waits).c_str());
  }
  EXPECT_EQ(lines.size(), 1u) << "every station printed the same line";
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

}  // namespace netplay
