#include "shell/tray_items.h"

#include <memory>
#include <utility>

#include "shell/link_notices.h"
#include "shell/tray_model.h"
#include "texts.h"

namespace rdk {

namespace {

// The only command that runs on the UI thread: it draws, and nothing else.
constexpr Command<TrayStateArgs> kUpdateTray{"update_tray", RunsOn::UiThread};

}  // namespace

Status SharedTrayItems::with_items(const std::function<Status(TrayItems&)>& use) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Failure{"poisoned lock: another task failed inside"};
  try {
    return use(items_);
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

Status update_tray(SharedTrayItems& shared, const TrayStateArgs& args) {
  const TrayLine wanted{tray_image(args.state, args.tray_shows_state.value_or(false)), status_color(args.state),
                        text::tray_status(args.status_text),
                        connect_enabled(args.daemon_ok, args.data_plane_up),
                        disconnect_enabled(args.daemon_ok, args.data_plane_up)};
  return shared.with_items([&](TrayItems& items) -> Status {
    // Cleared until every change went through, so a failed update is redone in full.
    const std::optional<TrayLine> shown = std::exchange(items.shown, std::nullopt);
    if (!shown || shown->image != wanted.image) {
      if (Status s = items.tray->set_image(wanted.image); !s) return s;
    }
    if (!shown || shown->color != wanted.color) {
      if (Status s = items.status_item->set_image(status_dot(wanted.color), kStatusDotSize); !s) return s;
    }
    if (!shown || shown->text != wanted.text) {
      if (Status s = items.status_item->set_text(wanted.text); !s) return s;
    }
    if (!shown || shown->connect_enabled != wanted.connect_enabled) {
      if (Status s = items.connect_item->set_enabled(wanted.connect_enabled); !s) return s;
    }
    if (!shown || shown->disconnect_enabled != wanted.disconnect_enabled) {
      if (Status s = items.disconnect_item->set_enabled(wanted.disconnect_enabled); !s) return s;
    }
    items.shown = wanted;
    return {};
  });
}

std::vector<CommandSpec> tray_commands() { return {spec_of(kUpdateTray)}; }

void plug_tray_commands(CommandSurface& surface, SharedTrayItems& tray, AppShell& shell) {
  surface.plug(kUpdateTray, [&tray, &shell, notices = std::make_shared<LinkNoticeRule>()](const TrayStateArgs& args) {
    const Status shown = update_tray(tray, args);
    // update_tray runs on the UI thread, so the window's visibility is current here.
    if (auto notice = notices->on_tray_state(args, shell.main_window_visible(), LinkNoticeRule::Clock::now())) {
      shell.notify(*notice);
    }
    if (!shown) return Result<Json>(shown.failure());
    return Result<Json>(nullptr);
  });
}

}  // namespace rdk
