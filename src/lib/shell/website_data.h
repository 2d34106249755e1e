// The webviews' website data of this app, and the two clean-ups that walk it:
// stale service workers before the console is shown, and the console's local
// storage when an auto-login is stuck.
//
// WebKitGTK keeps per-origin storage as <store>/<top-origin hash>/<origin hash>/
// {LocalStorage,ServiceWorkers,…}; the walk looks one and two levels below the store.
#pragma once

#include <filesystem>
#include <string_view>

namespace rdk {

// ~/.local/share/io.roamdesk.app.v2/WebsiteData: the webviews' base data directory.
std::filesystem::path website_data_dir();

// The per-origin store below it, where the walk starts.
std::filesystem::path website_data_store_dir();

// Deletes every directory named `name` one or two levels below `store`; errors
// are ignored and unreadable entries skipped.
void remove_store_directories(const std::filesystem::path& store, std::string_view name);

// Removes "ServiceWorkers" below the store.
void remove_console_service_workers();

// Removes "LocalStorage" below the store (the console webview may be running).
void purge_console_local_storage();

}  // namespace rdk
