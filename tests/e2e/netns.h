// Two network namespaces joined by a veth pair, at PREFIX.X.1/24 and .2/24
// (X from the process id, so that suites running side by side never meet);
// removed again with the object. Needs root: `allowed` is false otherwise;
// `made` is false when anything failed, and `why` says why.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace e2e {

inline bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Namespaces {
  std::string a, b, why;
  std::string broadcast;  // PREFIX.X.255
  bool allowed = false;  // the first namespace could be made
  bool made = false;
  int third = getpid() % 250;  // the X of the network PREFIX.X.0/24

  // `name` tells the namespaces of one suite from another's, `prefix` is
  // the first two numbers of the network ("10.77").
  Namespaces(const std::string& name, const std::string& prefix) {
    const std::string id = std::to_string(getpid() % 100000);
    a = name + id + "a";
    b = name + id + "b";
    const std::string net = prefix + "." + std::to_string(third) + ".";
    const std::string va = name.substr(0, 3) + "va" + id, vb = name.substr(0, 3) + "vb" + id;
    broadcast = net + "255";
    // Namespaces of this name are left over from a run of this process id
    // that was killed before it could remove them.
    sh("ip netns del " + a);
    sh("ip netns del " + b);
    if (!sh("ip netns add " + a)) {
      why = "ip netns add failed (not root, or no namespaces here)";
      return;
    }
    allowed = true;
    made = sh("ip netns add " + b) && sh("ip link add " + va + " type veth peer name " + vb) &&
           sh("ip link set " + va + " netns " + a) && sh("ip link set " + vb + " netns " + b) &&
           sh("ip -n " + a + " addr add " + net + "1/24 broadcast " + broadcast + " dev " + va) &&
           sh("ip -n " + b + " addr add " + net + "2/24 broadcast " + broadcast + " dev " + vb) &&
           sh("ip -n " + a + " link set " + va + " up") && sh("ip -n " + b + " link set " + vb + " up") &&
           sh("ip -n " + a + " link set lo up") && sh("ip -n " + b + " link set lo up");
    if (!made) why = "the veth pair could not be set up";
  }
  ~Namespaces() {
    sh("ip netns del " + a);
    sh("ip netns del " + b);
  }
  Namespaces(const Namespaces&) = delete;
  Namespaces& operator=(const Namespaces&) = delete;
};

}  // namespace e2e
