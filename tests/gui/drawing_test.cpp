// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor's own views draw, checked on rendered pixels.

#include "editortesting.h"

#include "gui/creditview.h"
#include "gui/parametertag.h"
#include "gui/knob.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cframe.h"

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

// A 40 x 40 knob at the origin: centre (20, 20), arc centre line at radius
// 16 from 120 degrees over the top to 60 degrees, 8 pixels wide.
struct KnobPixels {
  static constexpr int arcTopX = 20, arcTopY = 5;
  // The arc's ends, where the pointer's tip lies for 0 and for 1.
  static constexpr int startX = 12, startY = 33;
  static constexpr int endX = 27, endY = 33;
  static constexpr int gapX = 20, gapY = 35;
  // On the default tick for 0.5, inside the arc: 9.5 pixels above the centre.
  static constexpr int tickX = 20, tickY = 10;
  static constexpr int besideTickX = 16;
};

Image renderKnob(float value, float defaultValue, bool hovered, CRect size = CRect(0, 0, 40, 40))
{
  auto knob = makeOwned<Knob>(size, nullptr, 1);
  knob->setArcWidth(8);
  knob->setHighlightColor(CColor(11, 164, 241, 255));
  knob->setValueNormalized(value);
  knob->setDefaultValue(defaultValue);
  if (hovered) {
    MouseEnterEvent enter;
    knob->dispatchEvent(enter);
  }
  return render(*knob, int(size.getWidth()), int(size.getHeight()));
}

TEST(KnobDrawing, thePointerEndsOnTheArcsStartForZeroAndOnItsEndForOne)
{
  using P = KnobPixels;
  const Image atZero = renderKnob(0.f, 0.5f, false);
  EXPECT_EQ(black, atZero.at(P::startX, P::startY));
  EXPECT_EQ(arcGrey, atZero.at(P::endX, P::endY));

  const Image atOne = renderKnob(1.f, 0.5f, false);
  EXPECT_EQ(black, atOne.at(P::endX, P::endY));
  EXPECT_EQ(arcGrey, atOne.at(P::startX, P::startY));

  // The gap at the bottom stays open either way.
  EXPECT_EQ(white, atZero.at(P::gapX, P::gapY));
  EXPECT_EQ(white, atOne.at(P::gapX, P::gapY));
}

TEST(KnobDrawing, theDefaultTickForAHalfPointsStraightUp)
{
  using P = KnobPixels;
  const Image plain = renderKnob(0.f, 0.5f, false);
  EXPECT_EQ(arcGrey, plain.at(P::tickX, P::tickY));
  EXPECT_EQ(arcGrey, plain.at(P::tickX - 1, P::tickY));
  EXPECT_EQ(white, plain.at(P::besideTickX, P::tickY));
  EXPECT_EQ(white, plain.at(P::tickX, 20 - 6)) << "the tick starts half-way out";

  const Image otherDefault = renderKnob(0.f, 0.f, false);
  EXPECT_EQ(white, otherDefault.at(P::tickX, P::tickY));
}

TEST(KnobDrawing, theArcAndTickAreInTheHighlightColourOnlyWhileHovered)
{
  using P = KnobPixels;
  const Image plain = renderKnob(0.f, 0.5f, false);
  const Image hovered = renderKnob(0.f, 0.5f, true);
  EXPECT_EQ(arcGrey, plain.at(P::arcTopX, P::arcTopY));
  EXPECT_EQ(blue, hovered.at(P::arcTopX, P::arcTopY));
  EXPECT_EQ(blue, hovered.at(P::tickX, P::tickY));
  // The pointer keeps its colour.
  EXPECT_EQ(black, hovered.at(P::startX, P::startY));
}

TEST(KnobDrawing, aWideKnobKeepsACircularCentredArc)
{
  const Image wide = renderKnob(0.f, 0.5f, false, CRect(0, 0, 60, 40));
  EXPECT_EQ(arcGrey, wide.at(30, 5)) << "top";
  EXPECT_EQ(arcGrey, wide.at(14, 19)) << "left, at the arc radius from the centre";
  EXPECT_EQ(arcGrey, wide.at(45, 19)) << "right";
  EXPECT_EQ(white, wide.at(6, 19)) << "no stretching to the width";
  EXPECT_EQ(white, wide.at(53, 19));
}

TEST_F(EditorTest, onlyTheKnobUnderTheMouseIsHighlighted)
{
  openEditor();
  // On the arcs of "Cut" (285, 320, 325, 360) and "Res" (345, 320, 385, 360),
  // at 45 degrees to the upper left, away from pointers and ticks.
  const int cutX = 293, resX = 353, arcTopY = 328;
  mouseMove(CPoint(305, 340));
  Image shown = render(*frame());
  EXPECT_EQ(blue, shown.at(cutX, arcTopY));
  EXPECT_EQ(arcGrey, shown.at(resX, arcTopY));

  mouseMove(CPoint(365, 340));
  shown = render(*frame());
  EXPECT_EQ(arcGrey, shown.at(cutX, arcTopY));
  EXPECT_EQ(blue, shown.at(resX, arcTopY));

  mouseMove(CPoint(200, 500));
  shown = render(*frame());
  EXPECT_EQ(arcGrey, shown.at(resX, arcTopY));
}

TEST(CreditViewDrawing, hasAnEightPixelBlackBorderAlongItsEdges)
{
  auto credits =
      makeOwned<Steinberg::Vst::CreditView>(CRect(20, 20, 630, 510), nullptr, Steinberg::Vst::noParameterTag, nullptr);
  const Image shown = render(*credits);
  struct Edge {
    const char* name;
    int x, y, dx, dy; // the outermost pixel and the step inwards
  };
  const Edge edges[] = {
      {"left", 20, 300, 1, 0},
      {"right", 629, 300, -1, 0},
      {"top", 325, 20, 0, 1},
      {"bottom", 325, 509, 0, -1},
  };
  for (const auto& edge : edges) {
    SCOPED_TRACE(edge.name);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(black, shown.at(edge.x + i * edge.dx, edge.y + i * edge.dy)) << i;
    EXPECT_EQ(white, shown.at(edge.x + 8 * edge.dx, edge.y + 8 * edge.dy));
    EXPECT_EQ(white, shown.at(edge.x - edge.dx, edge.y - edge.dy)) << "nothing outside";
  }
}

TEST(CreditViewDrawing, itsLinesStartFortyPixelsIntoTheWindow)
{
  auto credits =
      makeOwned<Steinberg::Vst::CreditView>(CRect(20, 20, 630, 510), nullptr, Steinberg::Vst::noParameterTag, nullptr);
  const Image shown = render(*credits);
  // Baselines 50, 90, 150, 180 and 240 below the view's top.
  const int baselines[] = {70, 110, 170, 200, 260};
  for (int baseline : baselines) {
    SCOPED_TRACE(baseline);
    int leftmost = -1;
    for (int x = 28; x < 200 && leftmost < 0; ++x) {
      for (int y = baseline - 14; y <= baseline; ++y) {
        if (shown.at(x, y).near(black, 128)) {
          leftmost = x;
          break;
        }
      }
    }
    // Glyphs start at their pen position plus a small side bearing.
    EXPECT_GE(leftmost, 40);
    EXPECT_LE(leftmost, 43);
  }
}

TEST_F(EditorTest, theSplashLabelsFrameIsThinAndBlackOrWideAndOrangeUnderTheMouse)
{
  openEditor();
  struct Ring {
    int x, y, dx, dy;
  };
  // Outermost pixels of (415, 470, 625, 510) in the middle of each side.
  const Ring sides[] = {{415, 490, 1, 0}, {624, 490, -1, 0}, {520, 470, 0, 1}, {520, 509, 0, -1}};

  Image shown = render(*frame());
  for (const auto& s : sides) {
    EXPECT_EQ(black, shown.at(s.x, s.y));
    EXPECT_EQ(white, shown.at(s.x + s.dx, s.y + s.dy));
  }

  mouseMove(CPoint(520, 490));
  shown = render(*frame());
  for (const auto& s : sides) {
    EXPECT_EQ(orange, shown.at(s.x, s.y));
    EXPECT_EQ(orange, shown.at(s.x + s.dx, s.y + s.dy));
    EXPECT_EQ(white, shown.at(s.x + 2 * s.dx, s.y + 2 * s.dy));
  }

  mouseMove(CPoint(400, 490));
  shown = render(*frame());
  for (const auto& s : sides) EXPECT_EQ(black, shown.at(s.x, s.y));
}

} // namespace
} // namespace ZembrelTest
