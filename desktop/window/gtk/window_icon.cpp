/*
 * Gives the window its icon, preferring a PNG from the embedded page and drawing one with cairo
 * when that PNG is absent, does not inflate or does not decode.
 */
#include "desktop/window/gtk/window_icon.h"

#include <string>

namespace lumeno::desktop {

namespace {

constexpr int kIconSize = 256;

const PageAsset* page_icon(const EmbeddedPage& page) {
  for (const PageAsset& asset : page.assets) {
    // The first match wins: "/icons/app-256.png" passes, "/icons/app-256.svg" does not. The name
    // is all that is checked, not the image's real size.
    if (asset.path.starts_with("/icons/") && asset.path.ends_with(".png") &&
        asset.path.find("256") != std::string_view::npos) {
      return &asset;
    }
  }
  return nullptr;
}

GdkPixbuf* decode_png(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The loader owns this pixbuf, so the extra reference keeps it alive once the loader is
    // released. The caller must unref the result.
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// A flame on a dark rounded square, in the page's accent colour.
GdkPixbuf* drawn_icon() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
  cairo_t* cr = cairo_create(surface);
  const double s = kIconSize;
  cairo_new_sub_path(cr);
  // The corner radius is 0.22 * 256 = 56.32 pixels. The four arcs run clockwise from the top
  // right, and cairo joins them with the straight sides.
  const double r = s * 0.22;
  cairo_arc(cr, s - r, r, r, -G_PI / 2, 0);
  cairo_arc(cr, s - r, s - r, r, 0, G_PI / 2);
  cairo_arc(cr, r, s - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.09, 0.09, 0.12);
  cairo_fill(cr);
  // Two mirrored curves form the flame: from the tip at (128, 40.96) down the right side to (128,
  // 215.04), then back up the left.
  cairo_move_to(cr, s * 0.5, s * 0.16);
  cairo_curve_to(cr, s * 0.78, s * 0.42, s * 0.74, s * 0.80, s * 0.5, s * 0.84);
  cairo_curve_to(cr, s * 0.26, s * 0.80, s * 0.22, s * 0.42, s * 0.5, s * 0.16);
  cairo_set_source_rgb(cr, 0.94, 0.59, 0.29);
  cairo_fill(cr);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kIconSize, kIconSize);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

void set_window_icon(GtkWindow* window, const EmbeddedPage& page) {
  GdkPixbuf* icon = nullptr;
  if (const PageAsset* asset = page_icon(page)) {
    if (auto bytes = inflate_page_asset(*asset); bytes.ok()) icon = decode_png(*bytes);
  }
  if (icon == nullptr) icon = drawn_icon();
  if (icon == nullptr) return;
  gtk_window_set_icon(window, icon);
  // The window keeps its own reference, so the one from decoding or drawing is dropped here.
  g_object_unref(icon);
}

}  // namespace lumeno::desktop
