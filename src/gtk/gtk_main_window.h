// The main window "main": the panel from the embedded assets, created hidden.
// Its view stays on the app's origin and opens no other windows.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace rdk {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// `on_new_page` runs whenever a page is committed in the view.
MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context, WebKitUserContentManager* content,
                              bool automation, std::function<void()> on_new_page);

}  // namespace rdk
