#include "gtk/gtk_brand_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <cmath>

#include "core/g_ptr.h"
#include "platform/platform_texts.h"

namespace rdk {

namespace {

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void draw(cairo_t* cr) {
  // Tile.
  rounded_rect(cr, 0, 0, 32, 32, 7);
  cairo_set_source_rgb(cr, 0x14 / 255.0, 0x15 / 255.0, 0x17 / 255.0);
  cairo_fill(cr);

  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // The coral link between the two devices, drawn first so the devices sit on it.
  cairo_set_source_rgb(cr, 0xFF / 255.0, 0x6B / 255.0, 0x4A / 255.0);
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, 16.5, 14.5);
  cairo_curve_to(cr, 19.0, 14.5, 19.5, 18.0, 21.5, 18.0);
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0xF2 / 255.0, 0xF2 / 255.0, 0xF0 / 255.0);
  cairo_set_line_width(cr, 1.5);
  // Computer: screen and stand.
  rounded_rect(cr, 5.25, 9.25, 11.5, 8.5, 1.5);
  cairo_stroke(cr);
  cairo_move_to(cr, 11.0, 17.75);
  cairo_line_to(cr, 11.0, 20.5);
  cairo_move_to(cr, 8.0, 21.75);
  cairo_line_to(cr, 14.0, 21.75);
  cairo_stroke(cr);
  // Phone: body and speaker slot.
  rounded_rect(cr, 21.25, 11.25, 6.0, 11.5, 1.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, 23.5, 20.75);
  cairo_line_to(cr, 25.0, 20.75);
  cairo_stroke(cr);
}

}  // namespace

GdkPixbuf* draw_brand_icon(int scale) {
  const int pixels = kBrandIconSize * scale;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  draw(cr);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, pixels, pixels);
  cairo_surface_destroy(surface);
  return pixbuf;
}

Status write_brand_icon(const std::filesystem::path& dir, int scale) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Failure{platform_texts().tray_icon_failed(ec.message())};
  g_ptr<GdkPixbuf> pixbuf{draw_brand_icon(scale)};
  GError* failed = nullptr;
  const std::string file = (dir / "roamdesk-tray.png").string();
  if (gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &failed, nullptr)) return {};
  const g_ptr<GError, g_error_free> error{failed};
  return Failure{platform_texts().tray_icon_failed(error->message)};
}

}  // namespace rdk
