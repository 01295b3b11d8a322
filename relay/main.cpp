// fusebrat-relay: joins the stations of network games across the internet.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/envelope.h"
#include "relay/relay.h"

namespace {
// The stream is the caller's choice: help that was asked for goes to standard output, help after a
// bad command line to standard error, where it cannot mix with piped output.
void usage(FILE* to) {
  std::fputs(
      "usage: fusebrat-relay [OPTION]...\n"
      "Passes the network traffic of Fuse-Brat stations between them, so that players who are\n"
      "not on one LAN can play: each station names this machine in FUSEBRAT_NET_RELAY.\n"
      "It needs one UDP port that the stations can reach (forward it in a router).\n"
      "\n"
      "  -p, --port=PORT      the UDP port to listen on (default 17770)\n"
      "  -b, --bind=ADDRESS   listen on this address only: an IPv4 one (0.0.0.0: every IPv4\n"
      "                       address) or an IPv6 one (::, every IPv6 address); default: every\n"
      "                       address of both\n"
      "  -q, --quiet          print nothing about stations joining and leaving\n"
      "  -h, --help           print this help and exit\n"
      "  -V, --version        print the version and exit\n"
      "\n"
      "Stations meet in rooms (FUSEBRAT_NET_ROOM; one default room). A room may have a password\n"
      "(FUSEBRAT_NET_PASSWORD on the stations): the relay never learns it, and nothing that\n"
      "anyone without it sends reaches the stations. Stop it with Ctrl-C or SIGTERM.\n",
      to);
}
}  // namespace

// Exit codes: 0 after help, version or a stop by signal, 1 when the socket cannot be opened, 2 for
// a bad command line.
int main(int argc, char** argv) {
  // Each long option returns the letter of its short form, so one switch serves both; the all-zero
  // row ends the table.
  static const option options[] = {{"port", required_argument, nullptr, 'p'},
                                   {"bind", required_argument, nullptr, 'b'},
                                   {"quiet", no_argument, nullptr, 'q'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
  uint16_t port = pc::envelope::DEFAULTPORT;
  std::string bind;
  for (int c; (c = getopt_long(argc, argv, "p:b:qhV", options, nullptr)) != -1;) {
    switch (c) {
      case 'p': {
        const std::string text = optarg;
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        // strtol alone would take leading blanks and a sign, so "+80" is refused by the digit
        // test; a number too big for a long comes back as LONG_MAX and fails the upper bound. Port
        // 0 is refused here, although RELAY_open takes it as any free port.
        if (text.empty() || *end || text.find_first_not_of("0123456789") != std::string::npos || n < 1 ||
            n > 65535) {
          std::fprintf(stderr, "fusebrat-relay: --port must be a UDP port from 1 to 65535, not \"%s\"\n", optarg);
          return 2;
        }
        port = uint16_t(n);
        break;
      }
      // Not checked here: RELAY_open parses the address and gives the reason if it is none.
      case 'b': bind = optarg; break;
      case 'q': relayquiet = true; break;
      case 'h': usage(stdout); return 0;
      case 'V': std::printf("fusebrat-relay %s\n", FUSEBRAT_VERSION); return 0;
      default: usage(stderr); return 2;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "fusebrat-relay: unexpected argument \"%s\"\n", argv[optind]);
    usage(stderr);
    return 2;
  }
  std::string why;
  if (!RELAY_open(bind, port, why)) {
    std::fprintf(stderr, "fusebrat-relay: %s\n", why.c_str());
    return 1;
  }
  if (!relayquiet) {
    std::printf("fusebrat-relay: listening on UDP %s\n", RELAY_where().c_str());
    // Standard output is block buffered when it is a pipe or a file; without the flush the line
    // would wait there while the relay runs.
    std::fflush(stdout);
  }
  const int code = RELAY_run();
  RELAY_close();
  return code;
}
