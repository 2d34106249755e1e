// Files compiled into the program: the panel's built assets and the shell's page
// scripts. Paths start with "/" and are relative to the folder they came from.
#pragma once

#include <string_view>
#include <vector>

namespace rdk {

struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

// The panel (ui/dist): "/index.html", "/assets/…", "/brand/…".
const std::vector<EmbeddedFile>& panel_files();
// The shell's own scripts (page_scripts/): "/page_api.js" and friends.
const std::vector<EmbeddedFile>& page_script_files();

// nullptr when no file has exactly this path.
const EmbeddedFile* find_embedded(const std::vector<EmbeddedFile>& files, std::string_view path);

// The text of a page script; empty when there is none of that name (a build fault).
std::string_view page_script(std::string_view name);

}  // namespace rdk
