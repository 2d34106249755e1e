// The program: the GTK shell with every command body and the tray's menu actions.
#include "app/app_commands.h"
#include "app/tray_menu_handler.h"
#include "gtk/gtk_application.h"

int main(int argc, char** argv) {
  return rdk::run(argc, argv, {.plug_commands = rdk::plug_app_commands, .on_tray_choice = rdk::on_tray_menu_choice});
}
