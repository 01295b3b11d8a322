// The settings a test run starts from: none of the caller's FUSEBRAT_
// variables nor its settings file, headless, nothing scripted, no pictures.
#pragma once

namespace testenv {

// Clears every FUSEBRAT_ variable, then sets FUSEBRAT_DISPLAY=headless and
// FUSEBRAT_SETTINGS=/dev/null.
void clearSettings();

}  // namespace testenv
