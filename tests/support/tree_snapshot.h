// What lies under a folder, without following links: each entry's kind, mode,
// owner, inode and size, a link's target and a regular file's bytes. Two
// snapshots are equal when nothing there was written, replaced, moved or added.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_home.h"

namespace rdk::test {

inline std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string text = std::to_string(info.st_mode) + " uid " + std::to_string(info.st_uid) + " inode " +
                       std::to_string(info.st_ino) + " size " + std::to_string(info.st_size);
    if (S_ISLNK(info.st_mode)) text += " -> " + fs::read_symlink(entry.path()).string();
    if (S_ISREG(info.st_mode)) text += " bytes " + read_file(entry.path());
    entries[fs::relative(entry.path(), root).string()] = text;
  }
  return entries;
}

}  // namespace rdk::test
