// The desktop's dark preference, as WebKitGTK reads it for `prefers-color-scheme`: GTK's
// dark-theme preference, a theme named "…-dark", or GTK_THEME ending in ":dark".
#pragma once

#include <webkit2/webkit2.h>

namespace rdk {

// Whether the desktop prefers dark, as it stands now.
bool desktop_prefers_dark();

// Gives the view the page background of the preference, now and whenever the desktop
// switches, so a window opens without a white flash before its page has painted.
void follow_dark_preference(WebKitWebView* view);

}  // namespace rdk
