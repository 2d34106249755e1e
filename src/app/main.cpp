// The program: the GTK shell with every command body, the tray's menu actions
// and the settings the shell starts with.
#include "app/app_commands.h"
#include "app/tray_menu_handler.h"
#include "gtk/gtk_application.h"
#include "settings/autostart.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
  return rdk::run(argc, argv,
                  {.plug_commands = rdk::plug_app_commands,
                   .on_tray_choice = rdk::on_tray_menu_choice,
                   .sync_autostart = [] { (void)rdk::sync_autostart(); },
                   .tray_visible = [] { return rdk::app_setting_bool("trayVisible"); }});
}
