#include "platform/linux/linux_status_notifier.h"

#include "core/g_ptr.h"

namespace rdk {

GVariant* host_registered_question() {
  return g_variant_new("(ss)", kStatusNotifierWatcher, "IsStatusNotifierHostRegistered");
}

bool host_registered(GVariant* reply) {
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  const g_ptr<GVariant, g_variant_unref> value{boxed};
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

}  // namespace rdk
