// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11cairodevice.h"

#include "vstgui/lib/platform/linux/x11platform.h"

#include <cairo/cairo-xcb.h>
#include <xcb/xcb.h>

namespace Steinberg {
namespace Vst {

namespace {

// Gives VSTGUI's run loop the cairo device that belongs to its X connection. cairo reveals the
// device only through a surface, and a surface needs a visual, so the root window's visual is
// looked up first and a throwaway 1 by 1 surface is made from it. If connection, screen or visual
// is missing, nothing is handed over.
xcb_visualtype_t* rootVisual(const xcb_screen_t& screen)
{
  // X groups visuals by depth, so both levels are searched; rem counts the entries left.
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    }
  }
  return nullptr;
}

} // namespace

void finishCairoDeviceWithConnection()
{
  using VSTGUI::X11::RunLoop;
  xcb_connection_t* connection = RunLoop::instance().getXcbConnection();
  if (!connection || xcb_connection_has_error(connection)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_visualtype_t* visual = screen ? rootVisual(*screen) : nullptr;
  if (!visual) return;
  // cairo has one device per connection; any surface on it leads there.
  cairo_surface_t* probe = cairo_xcb_surface_create(connection, screen->root, visual, 1, 1);
  // The surface owns the reference behind this pointer, so the handover comes before the destroy.
  RunLoop::instance().setDevice(cairo_surface_get_device(probe));
  cairo_surface_destroy(probe);
}

} // namespace Vst
} // namespace Steinberg
