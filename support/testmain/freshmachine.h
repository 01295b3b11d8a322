// A fresh headless machine for a test case, with `script` as its input
// script (none by default): what the last case left is gone.
#pragma once

#include <string_view>

namespace testenv {

void freshMachine(std::string_view script = {});

}  // namespace testenv
