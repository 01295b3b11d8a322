// The window backend is loaded when the first window opens, from its module
// (pc/sdl, built as libfusebrat-window.so): a program that runs headless
// never maps SDL and the many libraries it pulls in.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/backend.h"

namespace pc {
namespace {

using OpenWindow = Backend* (*)(const char*, const WindowSettings*);

// The program's own folder, from the kernel (not from argv or the
// environment).
std::string ownFolder() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  std::string exe(path.data(), size_t(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The module beside the program (the build), in the install's library
// folder relative to the program's, or in the build's folder; the first
// that loads. Empty `why` when one did.
OpenWindow loadModule(std::string& why) {
  const std::string own = ownFolder();
  std::vector<std::string> places;
  if (!own.empty()) {
    places.push_back(own + "/" FUSEBRAT_WINDOW_MODULE);
    places.push_back(own + "/" FUSEBRAT_WINDOW_INSTALLED "/" FUSEBRAT_WINDOW_MODULE);
  }
  places.push_back(FUSEBRAT_WINDOW_BUILT "/" FUSEBRAT_WINDOW_MODULE);
  for (const std::string& place : places) {
    if (access(place.c_str(), R_OK) != 0) continue;
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* error = dlerror();
      why = error ? error : place + " does not load";
      continue;
    }
    if (auto open = reinterpret_cast<OpenWindow>(dlsym(module, "fusebrat_openWindow"))) return open;
    why = place + " has no window backend in it";
  }
  if (why.empty()) why = std::string("the window module ") + FUSEBRAT_WINDOW_MODULE + " is not installed beside the program";
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const char* title, const WindowSettings& settings) {
  // Loaded once; it stays for the rest of the process.
  static std::string why;
  static const OpenWindow open = loadModule(why);
  if (!open) {
    std::fprintf(stderr, "cannot open a window: %s\n", why.c_str());
    return nullptr;
  }
  return std::unique_ptr<Backend>(open(title, &settings));
}

}  // namespace pc
