#include "shell/embedded_files.h"

#include <algorithm>

namespace rdk {

const EmbeddedFile* find_embedded(const std::vector<EmbeddedFile>& files, std::string_view path) {
  auto it = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  return it == files.end() ? nullptr : &*it;
}

std::string_view page_script(std::string_view name) {
  const EmbeddedFile* file = find_embedded(page_script_files(), name);
  return file ? file->bytes : std::string_view();
}

}  // namespace rdk
