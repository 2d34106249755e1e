#include "platform/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/utf8_text.h"
#include "platform/process.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kPackDeadline{30};

// Made private before tar writes into it, so the content is never readable by others.
Status create_private_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Failure{path.string() + "：" + os_error_text(errno)};
  ::fchmod(fd, 0600);
  ::close(fd);
  return {};
}

}  // namespace

Status pack_folder(const fs::path& folder, const fs::path& archive) {
  if (Status created = create_private_file(archive); !created) return created;
  auto run = run_process({"tar",
                          {"-czf", archive.string(), "-C", folder.parent_path().string(), "--", folder.filename().string()},
                          std::nullopt,
                          kPackDeadline});
  if (run && run.value().success()) return {};
  std::error_code ec;
  fs::remove(archive, ec);
  if (!run) return Failure{"tar：" + run.error()};
  return Failure{"tar：" + std::string(trim_white_space(utf8_lossy(run.value().err)))};
}

}  // namespace rdk
