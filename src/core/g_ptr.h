// Ownership of GLib and GObject references by RAII: a holder drops what it holds
// exactly once, on every way out of its scope, so no early return leaks and no
// path forgets an unref.
//   g_ptr<GSubprocess> child{g_subprocess_new(...)};        // g_object_unref
//   g_ptr<char, g_free> text{jsc_value_to_string(value)};   // the type's own function
#pragma once

#include <glib-object.h>

#include <memory>

namespace rdk {

template <auto Free>
struct GFree {
  template <typename T>
  void operator()(T* held) const {
    Free(held);
  }
};

template <typename T, auto Free = g_object_unref>
using g_ptr = std::unique_ptr<T, GFree<Free>>;

}  // namespace rdk
