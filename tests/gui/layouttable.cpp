// SPDX-License-Identifier: GPL-3.0-or-later
#include "layouttable.h"

namespace ZembrelTest {
namespace {

// Keeps the editor's expected layout as plain data, so that tests can look views up by tag and
// rectangle instead of repeating coordinates. Small helpers build one entry per kind and fill the
// fields that kind has no use for: tag -1, null text, an empty label box or default 0. The table
// and the menu texts are joined only by the tag, so a menu's tag has to agree in both. Both are
// handed out as references to constant data that stays alive between calls.
LayoutEntry caption(const char* text, Box r) { return {Kind::caption, -1, text, r, {}, 0}; }
// Both boxes are left, top, right, bottom in layout coordinates, the knob's first and its name's
// second; swapped, they would still compile. For tag 1, the knob spans 50 to 90 and its name 35 to
// 105, so both centre on x = 70, and the name starts at y = 80, where the knob ends.
LayoutEntry knob(int32_t tag, const char* text, Box r, Box label, float def)
{
  return {Kind::knob, tag, text, r, label, def};
}
// The text is null, so check the kind before printing it; the item titles come from menuItems() by
// tag.
LayoutEntry menu(int32_t tag, Box r) { return {Kind::optionMenu, tag, nullptr, r, {}, 0}; }
LayoutEntry box(int32_t tag, const char* text, Box r) { return {Kind::checkBox, tag, text, r, {}, 0}; }

} // namespace

const std::vector<LayoutEntry>& editorLayout()
{
  // Look entries up by tag, not by position or text: tag 17 comes before 15, 42 to 53 come before
  // 21, and "Gain" names three knobs and a caption. Coordinates are for a factor of 1, in a window
  // of 650 x 530; a test at another factor multiplies them.
  static const std::vector<LayoutEntry> layout {
      caption("Osc1", {10, 10, 130, 30}),
      knob(1, "Gain", {50, 40, 90, 80}, {35, 80, 105, 110}, 1.0f),
      knob(2, "Semi", {20, 110, 60, 150}, {5, 150, 75, 180}, 0.5f),
      knob(3, "Cent", {80, 110, 120, 150}, {65, 150, 135, 180}, 0.5f),
      knob(4, "Sync", {35, 180, 105, 250}, {20, 250, 120, 280}, 0.0625f),
      menu(5, {10, 280, 130, 300}),
      menu(6, {10, 305, 130, 325}),
      knob(7, "Phase", {20, 335, 60, 375}, {5, 375, 75, 405}, 0.0f),
      box(8, "Lock", {75, 345, 175, 365}),
      caption("Osc2", {140, 10, 260, 30}),
      knob(9, "Gain", {180, 40, 220, 80}, {165, 80, 235, 110}, 1.0f),
      knob(10, "Semi", {150, 110, 190, 150}, {135, 150, 205, 180}, 0.5f),
      knob(11, "Cent", {210, 110, 250, 150}, {195, 150, 265, 180}, 0.5f),
      knob(12, "Sync", {165, 180, 235, 250}, {150, 250, 250, 280}, 0.0625f),
      menu(13, {140, 280, 260, 300}),
      menu(14, {140, 305, 260, 325}),
      knob(16, "Phase", {150, 335, 190, 375}, {135, 375, 205, 405}, 0.0f),
      box(17, "Lock", {205, 345, 305, 365}),
      box(15, "Invert", {205, 365, 305, 385}),
      caption("Modulation", {10, 405, 260, 425}),
      knob(18, "Osc1->Sync1", {20, 435, 85, 500}, {5, 500, 100, 530}, 0.0f),
      knob(19, "Osc1->Freq2", {105, 435, 170, 500}, {90, 500, 185, 530}, 0.0f),
      knob(20, "Osc2->Sync1", {190, 435, 255, 500}, {175, 500, 270, 530}, 0.0f),
      caption("Modulation", {280, 10, 640, 30}),
      knob(42, "Attack", {285, 40, 325, 80}, {270, 80, 340, 110}, 0.0f),
      knob(43, "Curve", {345, 40, 385, 80}, {330, 80, 400, 110}, 0.5f),
      knob(44, "To Freq1", {405, 40, 445, 80}, {390, 80, 460, 110}, 0.0f),
      knob(45, "To Sync1", {465, 40, 505, 80}, {450, 80, 520, 110}, 0.0f),
      knob(46, "To Freq2", {525, 40, 565, 80}, {510, 80, 580, 110}, 0.0f),
      knob(47, "To Sync2", {585, 40, 625, 80}, {570, 80, 640, 110}, 0.0f),
      knob(48, "LFO", {285, 110, 325, 150}, {270, 150, 340, 180}, 0.5f),
      knob(49, "NoiseMix", {345, 110, 385, 150}, {330, 150, 400, 180}, 0.01f),
      knob(50, "To Freq1", {405, 110, 445, 150}, {390, 150, 460, 180}, 0.0f),
      knob(51, "To Sync1", {465, 110, 505, 150}, {450, 150, 520, 180}, 0.0f),
      knob(52, "To Freq2", {525, 110, 565, 150}, {510, 150, 580, 180}, 0.0f),
      knob(53, "To Sync2", {585, 110, 625, 150}, {570, 150, 640, 180}, 0.0f),
      caption("Gain", {280, 185, 640, 205}),
      knob(21, "Gain", {285, 215, 325, 255}, {270, 255, 340, 285}, 0.5f),
      knob(22, "A", {345, 215, 385, 255}, {330, 255, 400, 285}, 0.05f),
      knob(23, "D", {405, 215, 445, 255}, {390, 255, 460, 285}, 0.5f),
      knob(24, "S", {465, 215, 505, 255}, {450, 255, 520, 285}, 0.5f),
      knob(25, "R", {525, 215, 565, 255}, {510, 255, 580, 285}, 0.1f),
      knob(26, "Curve", {585, 215, 625, 255}, {570, 255, 640, 285}, 0.0f),
      caption("Filter", {280, 290, 510, 310}),
      box(31, "Dirty Buffer", {520, 290, 620, 310}),
      knob(27, "Cut", {285, 320, 325, 360}, {270, 360, 340, 390}, 1.0f),
      knob(28, "Res", {345, 320, 385, 360}, {330, 360, 400, 390}, 0.5f),
      knob(29, "Feed", {405, 320, 445, 360}, {390, 360, 460, 390}, 0.0f),
      knob(30, "Sat", {465, 320, 505, 360}, {450, 360, 520, 390}, 0.3f),
      menu(32, {520, 320, 620, 340}),
      menu(33, {520, 350, 620, 370}),
      knob(34, "A", {285, 390, 325, 430}, {270, 430, 340, 460}, 0.0f),
      knob(35, "D", {345, 390, 385, 430}, {330, 430, 400, 460}, 0.5f),
      knob(36, "S", {405, 390, 445, 430}, {390, 430, 460, 460}, 0.0f),
      knob(37, "R", {465, 390, 505, 430}, {450, 430, 520, 460}, 0.5f),
      knob(38, "To Cut", {525, 390, 565, 430}, {510, 430, 580, 460}, 0.5f),
      knob(39, "To Res", {585, 390, 625, 430}, {570, 430, 640, 460}, 0.0f),
      knob(40, "Key->Cut", {285, 460, 325, 500}, {270, 500, 340, 530}, 0.5f),
      knob(41, "Key->Feed", {345, 460, 385, 500}, {330, 500, 400, 530}, 0.5f),
      {Kind::splashLabel, -1, nullptr, {415, 470, 625, 510}, {}, 0},
  };
  return layout;
}

// An item's position also fixes its normalized value, index over last index: "Notch" is item 3 of
// 0 to 4, so 3 / 4 = 0.75. Adding, removing or reordering items therefore shifts the values tests
// expect.
const std::vector<std::string>& menuItems(int32_t tag)
{
  static const std::vector<std::string> syncTypes {"Off", "Ratio", "Fixed-Master", "Fixed-Slave"};
  // Twelve items make the last index 11, so "Order 7" stands for 7 / 11 and "Sin" for 1.0.
  static const std::vector<std::string> ptrOrders {"Order 0", "Order 1", "Order 2", "Order 3", "Order 4",  "Order 5",
                                                   "Order 6", "Order 7", "Order 8", "Order 9", "Order 10", "Sin"};
  static const std::vector<std::string> filterTypes {"LP", "HP", "BP", "Notch", "Bypass"};
  static const std::vector<std::string> filterShapers {"HardClip", "Tanh", "ShaperA", "ShaperB"};
  // Static like the others, because the function returns a reference and a local vector would be
  // gone by then.
  static const std::vector<std::string> none;
  switch (tag) {
    // Menus 5 and 13, one under each oscillator caption, share one list, as do 6 and 14 below; a
    // change to it reaches both.
    case 5:
    case 13: return syncTypes;
    case 6:
    case 14: return ptrOrders;
    case 32: return filterTypes;
    case 33: return filterShapers;
    // Any tag that is not a menu's, -1 included, gets an empty list rather than an error.
    default: return none;
  }
}

} // namespace ZembrelTest
