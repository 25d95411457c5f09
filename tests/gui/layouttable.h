// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor's layout as designed: every view of the frame with its kind,
// tag, text and rectangle, in creation (and so drawing) order. A knob entry
// stands for two views, the knob and its label.

#include <cstdint>
#include <string>
#include <vector>

namespace ZembrelTest {

struct Box {
  double left, top, right, bottom;
  double centreX() const { return (left + right) / 2; }
  double centreY() const { return (top + bottom) / 2; }
};

enum class Kind { caption, knob, optionMenu, checkBox, splashLabel };

struct LayoutEntry {
  Kind kind;
  int32_t tag;        // the parameter id; -1, the editor's "no parameter", for the others
  const char* text;   // caption, knob label or check box title
  Box rect;           // for check boxes: as created, before they fit their title
  Box label;          // knobs only
  float defaultValue; // knobs only
};

const std::vector<LayoutEntry>& editorLayout();

// The item texts of the option menu with this tag, in item order.
const std::vector<std::string>& menuItems(int32_t tag);

} // namespace ZembrelTest
