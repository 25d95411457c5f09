// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameter/parameterid.h"

#include "vstgui/lib/crect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Steinberg {
namespace Vst {

enum class ViewKind {
  caption,    // a framed group caption
  knob,       // a knob with its name below it
  optionMenu, // a menu of the parameter's items
  checkBox    // a switch with its title beside the box
};

// The item texts of an option menu, item i standing for the parameter's
// index i.
struct MenuItems {
  const char* const* names;
  size_t count;

  const char* const* begin() const { return names; }
  const char* const* end() const { return names + count; }
};

// One view of the editor and its place, in frame pixels. Captions and menus
// are `width` wide and 20 high; a knob is a square `width` on a side, and its
// name lies below it, 15 pixels wider on either side and 30 high; a check box
// is created 100 x 20 and then fits its title.
struct ViewPlace {
  ViewKind kind;
  int32_t tag;      // the parameter's id, or noParameterTag for captions
  const char* text; // caption, knob name or check box title; null for menus
  double left, top;
  double width;    // unused for check boxes
  MenuItems items; // option menus only
};

// Every view but the splash label, in creation order. That is the frame's
// child order and so the drawing order: later views lie on top.
const std::vector<ViewPlace>& editorLayout();

// The product name in the lower right corner, and the credit view it opens
// over most of the window.
const VSTGUI::CRect splashRect {415, 470, 625, 510};
const VSTGUI::CRect creditRect {20, 20, 630, 510};

} // namespace Vst
} // namespace Steinberg
