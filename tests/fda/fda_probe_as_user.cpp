// Runs a Full Disk Access probe as an unprivileged user and prints the result:
// started as root, where permission bits refuse nothing, it first drops to
// nobody so that refusals are real.
//   fda_probe_as_user files <path>...   the open-and-read probe over these paths
//   fda_probe_as_user platform          this platform's probe (HOME)
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fda/fda.h"

int main(int argc, char** argv) {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    std::perror("dropping privileges");
    return 2;
  }
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  rdk::Json result;
  if (mode == "files") {
    result = rdk::probe_readable(std::vector<std::string>(argv + 2, argv + argc), rdk::read_file_once);
  } else if (mode == "platform") {
    result = rdk::probe_full_disk_access();
  } else {
    return 2;
  }
  std::puts(result.dump().c_str());
  return 0;
}
