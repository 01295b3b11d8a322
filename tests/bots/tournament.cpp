// ./dev bots [ROUNDS] [MAP]: headless fusebrat matches between computer players
// (on the arena of the map file or installed map MAP, else the built-in one),
// seeded and run in parallel, and the table of what happened: rounds, wins
// by level, draws, catches by cause, the median round, sudden death reached
// with everybody still in, and the bots' thinking time per tick beside a
// picture copy (a 64000-byte memcpy) measured in the same run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/e2e/runner.h"

namespace {

// ---- What one match printed ------------------------------------------------------

struct ROUNDRESULT {
  int winner = -1;         // player number from 1; 0 for a draw; -1 unfinished
  int ticks = 0;           // of the line that ended it
  int own = 0, other = 0, wall = 0;  // catches by cause
  int ownby[4] = {}, caught[4] = {};  // by player: caught by its own flame, caught at all
  bool suddendeath = false;
  bool allinatsuddendeath = false;
};

struct MATCHRESULT {
  std::vector<ROUNDRESULT> rounds;
  uint64_t botns = 0, botcalls = 0;
  uint64_t bombs = 0, pushes = 0, ignites = 0;  // what the bots did
  double copyns = 0;  // a picture copy timed by the match itself at its end
  std::string error;
};

int number(const std::string& s, size_t at) { return std::atoi(s.c_str() + at); }

MATCHRESULT parse(const std::string& out, int players) {
  MATCHRESULT m;
  std::istringstream in(out);
  ROUNDRESULT r;
  int left = players;
  int current = 1;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("round ")) continue;
    const int round = number(line, 6);
    if (round != current) {
      r = ROUNDRESULT{};
      left = players;
      current = round;
    }
    const size_t tickat = line.find(", tick ");
    const size_t colon = line.find(": ");
    if (tickat == std::string::npos || colon == std::string::npos) continue;
    const int tick = number(line, tickat + 7);
    const std::string what = line.substr(colon + 2);
    if (what == "sudden death") {
      r.suddendeath = true;
      r.allinatsuddendeath = left == players;
    } else if (what.find(" caught by ") != std::string::npos) {
      --left;
      const int who = number(what, 7);
      const size_t by = what.find(" caught by ") + 11;
      if (who >= 1 && who <= 4) ++r.caught[who - 1];
      if (what.compare(by, 13, "a falling wal") == 0) {
        ++r.wall;
      } else if (what.compare(by, 7, "player ") == 0 && number(what, by + 7) == who) {
        ++r.own;
        if (who >= 1 && who <= 4) ++r.ownby[who - 1];
      } else {
        ++r.other;
      }
    } else if (what.starts_with("player ") && what.find(" wins ") != std::string::npos) {
      r.winner = number(what, 7);
      r.ticks = tick;
      m.rounds.push_back(r);
    } else if (what.starts_with("draw")) {
      r.winner = 0;
      r.ticks = tick;
      m.rounds.push_back(r);
    }
  }
  return m;
}

// ---- Running matches ---------------------------------------------------------------

struct TABLE {
  std::string name;
  std::vector<std::string> slots;  // --players, by player
  std::vector<std::string> levels; // what each player counts as in the table
  int rounds;
  bool circles = false;            // player 1 walks in circles (keys1)
  // Hard and easy change places every other match, so no level keeps the
  // better corners.
  bool swap = false;
};

constexpr int WINS = 5;          // a match's wins: several rounds a process
std::string arena;               // --map of every match; empty: the built-in arena
constexpr int TICKS_A_ROUND = 13000;  // the most one takes: 150 s, sudden death, the wins

// The script of a match: Enter now and then (it ends the results), and for
// `circles` player 1's keys walking round a block of walls for ever.
std::string scriptFor(bool circles, uint64_t frames) {
  std::vector<std::pair<uint64_t, std::string>> events;
  for (uint64_t f = 300; f < frames; f += 300) events.push_back({f, "tap Enter"});
  if (circles) {
    // Right to the loop, then down, left, up, right around one block, a cell
    // (16 or 11 pixels, a pixel a frame) and more each way.
    struct LEG {
      const char* key;
      uint64_t frames;
    };
    const LEG legs[] = {{"Down", 22}, {"Left", 32}, {"Up", 22}, {"Right", 32}};
    uint64_t f = 20;
    events.push_back({f, "down Right"});
    events.push_back({f + 96, "up Right"});
    f += 100;
    for (int k = 0; f < frames; k = (k + 1) % 4) {
      events.push_back({f, std::string("down ") + legs[k].key});
      events.push_back({f + legs[k].frames, std::string("up ") + legs[k].key});
      f += legs[k].frames + 1;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string s;
  for (const auto& [f, what] : events) s += std::to_string(f) + " " + what + "\n";
  return s;
}

MATCHRESULT playMatch(const TABLE& t, uint32_t seed, bool swapped, const std::string& statsdir) {
  std::vector<std::string> slots = t.slots;
  if (swapped && slots.size() == 4) {
    std::swap(slots[0], slots[1]);
    std::swap(slots[2], slots[3]);
  }
  std::string list;
  for (const std::string& s : slots) list += (list.empty() ? "" : ",") + s;
  const int players = int(slots.size());
  // Room for as many drawn rounds as won ones: a match of many draws is
  // still a match, not a failure.
  const uint64_t frames = uint64_t(TICKS_A_ROUND) * uint64_t(2 * WINS * players);
  e2e::Run run;
  run.program = "fusebrat";
  run.args = {"--players", list, "--seed", std::to_string(seed), "--wins", std::to_string(WINS)};
  if (!arena.empty()) run.args.insert(run.args.end(), {"--map", arena});
  run.script = scriptFor(t.circles, frames);
  run.maxframes = frames;
  run.timeoutseconds = 900;
  const std::string stats = statsdir + "/bots-" + std::to_string(seed) + ".txt";
  run.env = {{"FUSEBRAT_BOT_STATS", stats}};
  const e2e::Result r = e2e::run(run);
  MATCHRESULT m = parse(r.out, players);
  if (r.exitcode != 0) m.error = "seed " + std::to_string(seed) + ": " + r.describe();
  std::ifstream in(stats);
  for (std::string key; in >> key;) {
    uint64_t v = 0;
    in >> v;
    if (key == "bot_ns") m.botns = v;
    if (key == "copy_ns") m.copyns = double(v);
    if (key == "bot_calls") m.botcalls = v;
    if (key == "bot_bombs") m.bombs = v;
    if (key == "bot_pushes") m.pushes = v;
    if (key == "bot_ignites") m.ignites = v;
  }
  std::remove(stats.c_str());
  // Winners as the table's levels see them: swapped matches swap back.
  if (swapped)
    for (ROUNDRESULT& round : m.rounds) {
      if (round.winner > 0) round.winner = round.winner % 2 == 1 ? round.winner + 1 : round.winner - 1;
      std::swap(round.ownby[0], round.ownby[1]);
      std::swap(round.ownby[2], round.ownby[3]);
      std::swap(round.caught[0], round.caught[1]);
      std::swap(round.caught[2], round.caught[3]);
    }
  return m;
}

// Matches of seeds first, first + 1, ... in parallel (at most `workers` at
// once) until their rounds, taken in seed order, make `rounds`.
std::vector<MATCHRESULT> playTable(const TABLE& t, int workers, const std::string& statsdir) {
  std::vector<MATCHRESULT> results;
  uint32_t seed = 1;
  int have = 0;
  while (have < t.rounds) {
    // Enough matches for the rounds still wanted, at the fewest rounds a match has.
    const int batch = std::max(1, std::min(64, (t.rounds - have + WINS - 1) / WINS));
    std::vector<MATCHRESULT> got(static_cast<size_t>(batch));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < std::min(workers, batch); ++w)
      pool.emplace_back([&] {
        for (int i; (i = next++) < batch;) {
          const uint32_t s = seed + uint32_t(i);
          got[size_t(i)] = playMatch(t, s, t.swap && s % 2 == 0, statsdir);
        }
      });
    for (std::thread& th : pool) th.join();
    for (MATCHRESULT& m : got) {
      have += int(m.rounds.size());
      results.push_back(std::move(m));
    }
    seed += uint32_t(batch);
  }
  return results;
}

// ---- The picture copy --------------------------------------------------------------

double pictureCopyNs() {
  static unsigned char a[64000], b[64000];
  double best = 1e300;
  for (int rep = 0; rep < 200; ++rep) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
      b[i] = static_cast<unsigned char>(rep);
      std::memcpy(a, b, sizeof a);
      asm volatile("" : : "r"(a) : "memory");
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 200;
    best = std::min(best, ns);
  }
  return best;
}

// ---- The table ---------------------------------------------------------------------

struct SUMMARY {
  int rounds = 0, draws = 0, unfinished = 0, own = 0, other = 0, wall = 0, allin = 0, suddendeaths = 0;
  std::map<std::string, int> wins, ownby, caught;
  int medianticks = 0;
  uint64_t botns = 0, botcalls = 0;
  uint64_t bombs = 0, pushes = 0, ignites = 0;
  double botcopies = 0;  // the bots' time in the picture copies of their own match
};

SUMMARY summarize(const TABLE& t, const std::vector<MATCHRESULT>& results, std::vector<std::string>& errors) {
  SUMMARY s;
  std::vector<int> lengths;
  for (const MATCHRESULT& m : results) {
    if (!m.error.empty()) errors.push_back(m.error);
    s.botns += m.botns;
    s.botcalls += m.botcalls;
    s.bombs += m.bombs;
    s.pushes += m.pushes;
    s.ignites += m.ignites;
    if (m.copyns > 0) s.botcopies += double(m.botns) / m.copyns;
    for (const ROUNDRESULT& r : m.rounds) {
      if (s.rounds == t.rounds) break;
      ++s.rounds;
      if (r.winner == 0)
        ++s.draws;
      else
        ++s.wins[t.levels[size_t(r.winner - 1)]];
      s.own += r.own;
      for (size_t p = 0; p < t.levels.size() && p < 4; ++p) {
        s.ownby[t.levels[p]] += r.ownby[p];
        s.caught[t.levels[p]] += r.caught[p];
      }
      s.other += r.other;
      s.wall += r.wall;
      s.suddendeaths += r.suddendeath;
      s.allin += r.allinatsuddendeath;
      lengths.push_back(r.ticks);
    }
  }
  std::sort(lengths.begin(), lengths.end());
  if (!lengths.empty()) s.medianticks = lengths[lengths.size() / 2];
  return s;
}

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0; }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  if (argc > 1) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (!end || *end || n < 1 || n > 100000) {
      std::fprintf(stderr, "bot_tournament: ROUNDS must be a whole number from 1 to 100000, not \"%s\"\n", argv[1]);
      return 2;
    }
    rounds = int(n);
  }
  if (argc > 2) arena = argv[2];
  if (argc > 3) {
    std::fprintf(stderr, "usage: bot_tournament [ROUNDS] [MAP]\n");
    return 2;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int workers = int(std::min(8u, cores));  // a shared machine: at most 8 at once
  char dir[] = "/tmp/fusebrat-bots-XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("bot_tournament: mkdtemp");
    return 1;
  }

  const TABLE tables[] = {
      {"4 x bot", {"bot", "bot", "bot", "bot"}, {"bot", "bot", "bot", "bot"}, rounds},
      {"2 x bot:hard against 2 x bot:easy",
       {"bot:hard", "bot:easy", "bot:hard", "bot:easy"},
       {"bot:hard", "bot:easy", "bot:hard", "bot:easy"},
       rounds, false, true},
      {"bot against a player walking in circles", {"keys1", "bot"}, {"circles", "bot"}, std::max(1, rounds / 4), true},
  };

  const double copy = pictureCopyNs();
  std::printf("bot tournament: %d rounds a table (the last %d), %d matches at once, %d wins a match, %s\n",
              rounds, std::max(1, rounds / 4), workers, WINS,
              arena.empty() ? "the built-in arena" : ("the arena of " + arena).c_str());
  std::printf("\n| table | rounds | wins | draws | catches: own flame / another's / falling wall | median round "
              "| sudden death with all in | bombs laid / pushed / remote set off | bot time a tick |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  std::vector<std::string> errors;
  std::vector<std::string> verdicts;
  const auto started = std::chrono::steady_clock::now();
  uint64_t allns = 0, allcalls = 0;
  double allcopies = 0;
  for (const TABLE& t : tables) {
    const std::vector<MATCHRESULT> results = playTable(t, workers, dir);
    const SUMMARY s = summarize(t, results, errors);
    allns += s.botns;
    allcalls += s.botcalls;
    allcopies += s.botcopies;
    std::string wins;
    for (const auto& [level, n] : s.wins) wins += (wins.empty() ? "" : ", ") + level + " " + std::to_string(n);
    const int catches = s.own + s.other + s.wall;
    const double perbot = s.botcalls ? double(s.botns) / double(s.botcalls) : 0;
    const double copies = s.botcalls ? s.botcopies / double(s.botcalls) : 0;
    std::printf("| %s | %d | %s | %d (%.0f %%) | %d / %d / %d (own %.1f %%) | %d ticks (%.1f s) | %d (%.0f %%) | "
                "%llu / %llu / %llu | %.0f ns (%.2f copies) |\n",
                t.name.c_str(), s.rounds, wins.c_str(), s.draws, percent(s.draws, s.rounds), s.own, s.other, s.wall,
                percent(s.own, catches), s.medianticks, s.medianticks / 70.0, s.allin, percent(s.allin, s.rounds),
                static_cast<unsigned long long>(s.bombs), static_cast<unsigned long long>(s.pushes),
                static_cast<unsigned long long>(s.ignites), perbot, copies);
    if (s.caught.size() > 1) {
      std::string by;
      for (const auto& [level, n] : s.caught)
        by += (by.empty() ? "" : ", ") + level + " caught " + std::to_string(n) + " (" +
              std::to_string(s.ownby.count(level) ? s.ownby.at(level) : 0) + " by its own flame)";
      std::printf("|   by level | | %s | | | | | | |\n", by.c_str());
    }
    std::fflush(stdout);
    char v[256];
    if (t.name == "4 x bot") {
      std::snprintf(v, sizeof v, "own flame at most 5 %% of catches: %.1f %% %s", percent(s.own, catches),
                    percent(s.own, catches) <= 5 ? "yes" : "NO");
      verdicts.push_back(v);
      std::snprintf(v, sizeof v, "draws at most 10 %% of rounds: %.1f %% %s", percent(s.draws, s.rounds),
                    percent(s.draws, s.rounds) <= 10 ? "yes" : "NO");
      verdicts.push_back(v);
      std::snprintf(v, sizeof v, "sudden death with all four in at most 25 %% of rounds: %.1f %% %s",
                    percent(s.allin, s.rounds), percent(s.allin, s.rounds) <= 25 ? "yes" : "NO");
      verdicts.push_back(v);
    } else if (t.circles) {
      const int botwins = s.wins.count("bot") ? s.wins.at("bot") : 0;
      std::snprintf(v, sizeof v, "the bot wins at least 90 %% against the circles: %.1f %% %s",
                    percent(botwins, s.rounds), percent(botwins, s.rounds) >= 90 ? "yes" : "NO");
      verdicts.push_back(v);
    } else {
      const int hard = s.wins.count("bot:hard") ? s.wins.at("bot:hard") : 0;
      const int easy = s.wins.count("bot:easy") ? s.wins.at("bot:easy") : 0;
      std::snprintf(v, sizeof v, "the hard pair wins at least 80 %% of rounds not drawn: %.1f %% %s",
                    percent(hard, hard + easy), percent(hard, hard + easy) >= 80 ? "yes" : "NO");
      verdicts.push_back(v);
    }
  }
  const double perbot = allcalls ? double(allns) / double(allcalls) : 0;
  const double copies = allcalls ? allcopies / double(allcalls) : 0;
  char v[256];
  std::snprintf(v, sizeof v,
                "bot time a tick at most about one picture copy: %.0f ns, %.2f copies (each match's own copy, timed "
                "at its end; %.0f ns here alone) %s",
                perbot, copies, copy, copies <= 1.1 ? "yes" : "NO");
  verdicts.push_back(v);
  std::printf("\n");
  for (const std::string& line : verdicts) std::printf("%s\n", line.c_str());
  std::printf("(%.0f s)\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  for (const std::string& e : errors) std::fprintf(stderr, "bot_tournament: a match failed: %s\n", e.c_str());
  rmdir(dir);
  return errors.empty() ? 0 : 1;
}
