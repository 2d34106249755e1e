// The user configuration file ~/.roamdesk/v2/config.json and the app's
// switches in its member "appSettings". Other components write other members
// (the workbench manager writes "ui"); a write here keeps them.
// Nothing is cached: every read goes to the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace rdk {

std::filesystem::path user_config_path();

// Where a write keeps the bytes of a file it replaces because they were not a
// JSON object: config.json.corrupt beside it, the newest one only.
std::filesystem::path corrupt_config_path();

// The parsed document; an empty object when the file is missing, unreadable, not
// UTF-8, not exactly one JSON document, or beyond the reader's limits (1 MiB,
// 64 levels). A valid non-object is returned as read.
Json read_user_config();

// The workbench's port in `config`: "ui" → "port" when it is a whole number
// from 0 to 65535, else 3001.
uint16_t workbench_port(const Json& config);

// "appSettings" → key as a boolean; `fallback` whenever it is not a JSON boolean.
bool app_setting_bool(const std::string& key, bool fallback = true);

// Sets "appSettings" → key. Writes from this program are serialised (a lock file
// beside it); the file is replaced atomically, composed again from what it holds
// right before the rename, so members others wrote meanwhile (the manager's "ui")
// stay. A file that exists but cannot be read is left alone and its system's text
// returned; one that is not a JSON object is first copied to
// corrupt_config_path(). New folders are made 0700; the file is 0600 (it holds
// the workbench's ticket and password), also when it existed with other bits.
// Failures carry the system's error text.
Status write_app_setting(const std::string& key, bool value);

// The written form: two-space indent, keys in byte order, no final newline.
std::string config_text(const Json& document);

}  // namespace rdk
