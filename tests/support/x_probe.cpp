// What the X server shows, for the tests that work the panel on a real display:
//   x_probe focus             the title and width of the window that has the keyboard focus,
//                             "title|width" ("-" when none has it)
//   x_probe cursor            a digest of the cursor image shown now
//   x_probe pixels X Y W H    a digest of that part of the screen
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint64_t Digest(const uint8_t *bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return atom;
}

std::string Title(xcb_connection_t *c, xcb_window_t w) {
  xcb_get_property_reply_t *r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 0, 1024), nullptr);
  std::string title;
  if (r && xcb_get_property_value_length(r) > 0)
    title.assign(static_cast<const char *>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
  free(r);
  return title;
}

int Focus(xcb_connection_t *c) {
  xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  xcb_window_t w = f ? f->focus : xcb_window_t(XCB_WINDOW_NONE);
  free(f);
  // The titled window at or above the focus (a window manager focuses a child of its frame).
  std::string title;
  while (w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && (title = Title(c, w)).empty()) {
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!t || t->parent == t->root || t->parent == XCB_WINDOW_NONE) {
      free(t);
      break;
    }
    w = t->parent;
    free(t);
  }
  if (title.empty()) {
    std::printf("-\n");
    return 0;
  }
  xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  std::printf("%s|%d\n", title.c_str(), g ? g->width : 0);
  free(g);
  return 0;
}

int Cursor(xcb_connection_t *c) {
  free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  xcb_xfixes_get_cursor_image_reply_t *r =
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
  if (!r) return 2;
  const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(r);
  std::printf("%ux%u-%016llx\n", r->width, r->height,
              (unsigned long long)Digest(reinterpret_cast<const uint8_t *>(pixels), size_t(r->width) * r->height * 4));
  free(r);
  return 0;
}

int Pixels(xcb_connection_t *c, xcb_window_t root, int x, int y, int w, int h) {
  xcb_get_image_reply_t *r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u),
      nullptr);
  if (!r) return 2;
  std::printf("%016llx\n", (unsigned long long)Digest(xcb_get_image_data(r), size_t(xcb_get_image_data_length(r))));
  free(r);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::string what = argc > 1 ? argv[1] : "";
  int result = 2;
  if (what == "focus") result = Focus(c);
  if (what == "cursor") result = Cursor(c);
  if (what == "pixels" && argc == 6) result = Pixels(c, root, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  if (result == 2 && what != "cursor" && what != "pixels") std::fprintf(stderr, "usage: x_probe focus|cursor|pixels X Y W H\n");
  xcb_disconnect(c);
  return result;
}
