// The webviews' website data of this app, and the clean-up that walks it: stale
// service workers before the console is shown.
//
// The webviews keep local storage and service-worker registrations in
// <store>/WebKit/LocalStorage and <store>/WebKit/ServiceWorkers (set when the web
// context is made); the walk looks one and two levels below the store, so it also
// finds per-origin folders (<store>/<top origin>/<origin>/ServiceWorkers).
#pragma once

#include <filesystem>
#include <string_view>

namespace rdk {

// WebsiteData in the web engine's data folder: the webviews' base data directory.
std::filesystem::path website_data_dir();

// The store below it, where the walk starts: WebsiteData/Default.
std::filesystem::path website_data_store_dir();

// Where the webviews keep local storage and service-worker registrations.
std::filesystem::path local_storage_dir();
std::filesystem::path service_workers_dir();

// Deletes every directory named `name` one or two levels below `store`; errors
// are ignored and unreadable entries skipped.
void remove_store_directories(const std::filesystem::path& store, std::string_view name);

// Removes "ServiceWorkers" below the store.
void remove_console_service_workers();

}  // namespace rdk
