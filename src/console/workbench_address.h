// The one address a console URL is loaded on. The URL may carry the workbench's
// auto-login ticket, and its host name may stand for several addresses (GLib
// resolves "localhost" to ::1 before 127.0.0.1), each of which any user on the
// machine may listen on at the workbench's port. So the page is loaded on the
// first address whose listeners on the port all belong to this user or root,
// written into the URL in place of the name: the web engine then connects
// there and nowhere else.
#pragma once

#include <optional>
#include <string>

#include "console/port_probe.h"
#include "core/result.h"

namespace rdk {

// `url` with its host replaced by that address (unchanged when it names it
// already); nothing while nobody listens on the port. Fails, with nothing sent
// anywhere, with "监听工作台端口 {port} 的程序不属于当前用户，未打开工作台" when only
// other users listen there. Blocks while the name is resolved.
Result<std::optional<std::string>> pinned_console_url(const std::string& url);

// Waits for a workbench slow to start: asks `pinned_console_url` up to
// `wait.attempts` times, `wait.pause` apart, while nobody listens where `url`
// points, and gives its last answer.
Result<std::optional<std::string>> wait_for_workbench(const std::string& url, PortWait wait);

// Whether a page loaded from `url` (on an address, as pinned above) now talks to
// another user's program: someone listens where it connects, and not only this
// user. False for a URL without an address, such as "about:blank".
bool listened_by_others(const std::string& url);

}  // namespace rdk
