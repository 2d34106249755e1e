#include "daemon/install_daemon.h"

#include <system_error>

#include "core/utf8_text.h"
#include "platform/admin_runner.h"
#include "platform/platform.h"

namespace rdk {

namespace {

constexpr size_t kMaxOutputChars = 300;

std::string failure_text(const AdminRun& run) {
  std::string text = "安装失败：" + std::string(trim_white_space(utf8_lossy(run.err)));
  std::string out = first_chars(trim_white_space(utf8_lossy(run.out)), kMaxOutputChars);
  if (!out.empty()) text += "（" + out + "）";
  return text;
}

}  // namespace

Result<Json> install_daemon() {
  auto resources = resource_dir();
  if (!resources) return Failure{"无法确定 App 的资源目录"};
  const std::filesystem::path script = *resources / "install-daemon.sh";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(script, ec)) {
    return Failure{"安装脚本缺失（App 包不完整，请重新安装 Roamdesk）"};
  }

  auto run = run_script_as_admin(script, *resources);
  if (!run) return Failure{"无法调起管理员授权：" + run.error()};
  const AdminRun& done = run.value();
  if (done.end == AdminRunEnd::Succeeded) return Json{{"ok", true}};
  if (done.end == AdminRunEnd::Cancelled) return Failure{"已取消安装"};
  return Failure{failure_text(done)};
}

}  // namespace rdk
