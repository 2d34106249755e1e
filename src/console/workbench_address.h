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

#include "core/result.h"

namespace rdk {

// `url` with its host replaced by that address (unchanged when it names it
// already); nothing while nobody listens on the port. Fails, with nothing sent
// anywhere, with "监听工作台端口 {port} 的程序不属于当前用户，未打开工作台" when only
// other users listen there. Blocks while the name is resolved.
Result<std::optional<std::string>> pinned_console_url(const std::string& url);

}  // namespace rdk
