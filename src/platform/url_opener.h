// Opening a URL in the system's default handler through the desktop's opener
// program ("xdg-open" on Linux, "open" on macOS), looked up on PATH.
#pragma once

#include <string>

#include "core/result.h"

namespace rdk {

// This platform's opener program.
const char* url_opener_program();

// Runs `opener` with `url` as its one argument, sharing the app's stdout and
// stderr, and waits for it. Fails when the opener cannot be started (the
// system's text); otherwise tells whether it exited with success.
Result<bool> run_url_opener(const std::string& opener, const std::string& url);

// Hands `url` to this platform's opener without waiting: some openers stay until
// the handler they started quits. Fails only when the opener cannot be started.
Status open_url(const std::string& url);

}  // namespace rdk
