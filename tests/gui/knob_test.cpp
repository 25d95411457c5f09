// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a knob with the mouse, through the editor's frame: the edits that
// reach the host and the values that reach the controller.

#include "editortesting.h"

#include "gui/knob.h"

#include "vstgui/lib/cframe.h"

#include <algorithm>

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

// The defaults of the two knobs sit at opposite ends of the range, so a fresh cut knob has room
// only downwards and a fresh feedback knob only upwards. Tests that need room elsewhere set a
// start value at the controller before they open the editor.
constexpr int32_t cut = 27;      // knob (285, 320, 325, 360), default 1.0
constexpr int32_t feedback = 29; // knob (405, 320, 445, 360), default 0.0
const CPoint cutCentre(305, 340);
const CPoint feedbackCentre(425, 340);

const Modifiers shift(ModifierKey::Shift);
const Modifiers control(ModifierKey::Control);

// One step of a drag, relative to the position before it. Frame y grows downwards, so a negative
// dy raises the value.
struct Move {
  double dx, dy;
  bool withShift;
};

// One drag and what must come of it. The count of performs can be lower than the number of moves,
// because a move that leaves the value as it was sends nothing.
struct DragCase {
  const char* name;
  double startValue;
  std::vector<Move> moves;
  size_t performs; // how many of the moves change the value
  double endValue;
};

std::vector<Move> repeat(int times, Move move) { return std::vector<Move>(size_t(times), move); }

// Joins two stretches of a drag. The left list is taken by value, so it can be extended without
// changing the caller's.
std::vector<Move> operator+(std::vector<Move> a, const std::vector<Move>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A pixel is worth 1/250 = 0.004, and a fifth of that, 0.0008, with Shift. The mid-drag case is
// thus 2 * 50 * 0.004 + 2 * 50 * 0.0008 = 0.48. Travel beyond a limit is not stored up: after 60
// pixels below the bottom, 10 pixels up give 0.04 straight away.
const DragCase drags[] = {
    {"250 pixels up sweep the whole range", 0.0, repeat(5, {0, -50, false}), 5, 1.0},
    {"with Shift, 250 pixels are a fifth", 0.0, repeat(5, {0, -50, true}), 5, 0.2},
    {"with Shift, 1250 pixels sweep the whole range", 0.0, repeat(25, {0, -50, true}), 25, 1.0},
    {"down lowers the value", 1.0, {{0, 50, false}}, 1, 0.8},
    {"Shift pressed mid-drag changes the rate from there on", 0.0,
     repeat(2, {0, -50, false}) + repeat(2, {0, -50, true}), 4, 0.48},
    {"beyond the top it stays at 1 and sends nothing more",
     0.9,
     {{0, -50, false}, {0, -50, false}, {0, -50, false}},
     1,
     1.0},
    {"back from beyond the bottom it moves at once", 0.0, {{0, 30, false}, {0, 30, false}, {0, -10, false}}, 1, 0.04},
    {"sideways movement changes nothing", 0.5, {{40, 0, false}, {-80, 0, true}}, 0, 0.5},
};

class KnobTest : public EditorTest {
protected:
  // Presses on `start`, moves as told (left button held) and releases.
  void drag(CPoint start, const std::vector<Move>& moves)
  {
    mouseMove(start);
    mouseDown(start, buttons(MouseButton::Left));
    CPoint where = start;
    // Carried over to the release, so that the button goes up with the modifiers of the last move;
    // without moves it stays empty.
    Modifiers last;
    for (const auto& move : moves) {
      where.offset(move.dx, move.dy);
      last = move.withShift ? shift : Modifiers();
      mouseMove(where, buttons(MouseButton::Left), last);
    }
    mouseUp(where, buttons(MouseButton::Left), last);
  }
};

TEST_F(KnobTest, aDragIsOneEditWithAPerformPerChange)
{
  for (const auto& c : drags) {
    SCOPED_TRACE(c.name);
    // The start value is set before the editor opens and the record cleared after it, so that the
    // list holds nothing but the drag. All cases share one controller, hence the fresh start value
    // and editor for each.
    controller->setParamNormalized(feedback, c.startValue);
    openEditor();
    handler->clear();

    drag(feedbackCentre, c.moves);

    // The two extra entries are the begin and the end: five changing moves make seven edits, and a
    // sideways drag makes just two.
    ASSERT_EQ(c.performs + 2, handler->edits.size());
    EXPECT_EQ(beginOf(feedback), handler->edits.front());
    EXPECT_EQ(endOf(feedback), handler->edits.back());
    for (size_t i = 1; i + 1 < handler->edits.size(); ++i) {
      EXPECT_EQ(Edit::perform, handler->edits[i].kind);
      EXPECT_EQ(ParamID(feedback), handler->edits[i].id);
    }
    // The begin has index 0, so the last of n performs has index n. With no performs that index
    // would name the begin, so the start value is used instead.
    const double last = c.performs ? handler->edits[c.performs].value : c.startValue;
    EXPECT_NEAR(c.endValue, last, 1e-6);
    // The controller holds exactly what the host was sent, widened from
    // the control's float.
    EXPECT_EQ(float(last), float(controller->getParamNormalized(feedback)));
    // Exact equality of the doubles is asked only where a value was sent. Without a perform the
    // controller still has the double the test set, which need not have passed through a float.
    if (c.performs) {
      EXPECT_EQ(last, controller->getParamNormalized(feedback));
    }
    EXPECT_EQ(float(last), controlWithTag(feedback)->getValueNormalized());
    closeEditor();
  }
}

TEST_F(KnobTest, eachPerformCarriesTheValueAfterThatMove)
{
  controller->setParamNormalized(feedback, 0.0);
  openEditor();
  handler->clear();
  drag(feedbackCentre, {{0, -10, false}, {0, -25, false}, {0, -5, true}, {0, 20, false}});
  // The steps add up at the rate of each move: 10 * 0.004 = 0.04, then 25 * 0.004 more is 0.14, 5
  // * 0.0008 with Shift makes 0.144, and 20 pixels down take off 0.08, leaving 0.064.
  const double expected[] = {0.04, 0.14, 0.144, 0.064};
  ASSERT_EQ(6u, handler->edits.size());
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], handler->edits[i + 1].value, 1e-6) << "move " << i;
}

TEST_F(KnobTest, aClickWithoutMovementIsStillOneBeginEndPair)
{
  openEditor();
  handler->clear();
  click(cutCentre);
  // The whole list is compared, so a perform that repeats the unchanged value would fail here as
  // well.
  EXPECT_EQ((std::vector<Edit> {beginOf(cut), endOf(cut)}), handler->edits);
  EXPECT_EQ(1.0f, controlWithTag(cut)->getValueNormalized());
}

TEST_F(KnobTest, theValueDoesNotJumpToTheClickedPosition)
{
  controller->setParamNormalized(cut, 0.25);
  openEditor();
  handler->clear();
  // On the arc's upper right, where 0.75 would be drawn.
  click(CPoint(318, 328));
  EXPECT_EQ(0.25f, controlWithTag(cut)->getValueNormalized());
  EXPECT_EQ((std::vector<Edit> {beginOf(cut), endOf(cut)}), handler->edits);
}

TEST_F(KnobTest, releasingOutsideTheKnobEndsTheEdit)
{
  openEditor();
  handler->clear();
  mouseDown(cutCentre, buttons(MouseButton::Left));
  mouseMove(CPoint(305, 400), buttons(MouseButton::Left));
  mouseMove(CPoint(100, 500), buttons(MouseButton::Left));
  mouseUp(CPoint(100, 500), buttons(MouseButton::Left));
  // Guards the index size - 2 below, which would wrap around on a shorter list. The pointer went
  // from y 340 to 500, so the last perform carries 1.0 - 0.64 = 0.36.
  ASSERT_LE(2u, handler->edits.size());
  EXPECT_EQ(endOf(cut), handler->edits.back());
  // The move to the left changed nothing: only the vertical distance counts.
  EXPECT_NEAR(1.0 - 160 * 0.004, handler->edits[handler->edits.size() - 2].value, 1e-6);
}

TEST_F(KnobTest, ctrlClickResetsToTheDefaultInsideOneEdit)
{
  controller->setParamNormalized(cut, 0.3);
  openEditor();
  handler->clear();
  click(cutCentre, buttons(MouseButton::Left), control);
  EXPECT_EQ((std::vector<Edit> {beginOf(cut), performOf(cut, 1.0), endOf(cut)}), handler->edits);
  EXPECT_EQ(1.0, controller->getParamNormalized(cut));

  // No drag follows a reset.
  handler->clear();
  // The knob is at 1.0 already, so moving up could not change it in any case. A drag would still
  // show as a begin and an end, which is why the list must be quite empty.
  mouseDown(cutCentre, buttons(MouseButton::Left), control);
  mouseMove(CPoint(305, 300), buttons(MouseButton::Left), control);
  mouseUp(CPoint(305, 300), buttons(MouseButton::Left), control);
  // Already at its default: nothing to change and nothing sent.
  EXPECT_TRUE(handler->edits.empty());
  EXPECT_EQ(1.0f, controlWithTag(cut)->getValueNormalized());
}

TEST_F(KnobTest, ctrlWithShiftIsAFineDragNotAReset)
{
  controller->setParamNormalized(cut, 0.3);
  openEditor();
  handler->clear();
  Modifiers both(ModifierKey::Control);
  both.add(ModifierKey::Shift);
  mouseDown(cutCentre, buttons(MouseButton::Left), both);
  mouseMove(CPoint(305, 290), buttons(MouseButton::Left), both);
  mouseUp(CPoint(305, 290), buttons(MouseButton::Left), both);
  ASSERT_EQ(3u, handler->edits.size());
  // 50 pixels at the fine rate add 0.04, giving 0.34. A reset would have sent 1.0 instead.
  EXPECT_NEAR(0.3 + 50 * 0.0008, handler->edits[1].value, 1e-6);
}

TEST_F(KnobTest, otherButtonsLeaveTheKnobAlone)
{
  // A host without context menus: the right button reaches the knob.
  handler = Steinberg::owned(new RecordingComponentHandler(false));
  // The controller has to be given the new recorder, or edits would go to the old one and the
  // check for an empty list would prove nothing.
  controller->setComponentHandler(handler);
  openEditor();
  const std::vector<MouseEventButtonState> others {buttons(MouseButton::Right), buttons(MouseButton::Middle),
                                                   buttons({MouseButton::Left, MouseButton::Right}),
                                                   buttons({MouseButton::Left, MouseButton::Middle})};
  for (const auto& pressed : others) {
    mouseDown(cutCentre, pressed);
    mouseMove(CPoint(305, 300), pressed);
    mouseUp(CPoint(305, 300), pressed);
  }
  EXPECT_TRUE(handler->edits.empty());
  EXPECT_EQ(1.0f, controlWithTag(cut)->getValueNormalized());
}

TEST_F(KnobTest, aCancelledDragStillEndsItsEdit)
{
  openEditor();
  mouseMove(cutCentre);
  handler->clear();
  mouseDown(cutCentre, buttons(MouseButton::Left));
  mouseMove(CPoint(305, 350), buttons(MouseButton::Left));
  // The platform cancels the gesture (the window lost the mouse).
  MouseCancelEvent cancel;
  frame()->dispatchEvent(cancel);
  ASSERT_FALSE(handler->edits.empty());
  EXPECT_EQ(endOf(cut), handler->edits.back());
  // The cancel has to close the edit exactly once. The comparison at the end of the test then
  // shows that the later release adds no second end.
  EXPECT_EQ(1, std::count(handler->edits.begin(), handler->edits.end(), endOf(cut)));
  EXPECT_NEAR(0.96, controller->getParamNormalized(cut), 1e-6);
  // The pointer is still within the knob's rectangle at (305, 350), so it is the cancel that must
  // clear the hover state.
  EXPECT_FALSE(dynamic_cast<Knob*>(controlWithTag(cut))->isHovered());

  const auto edits = handler->edits;
  mouseMove(CPoint(305, 380), buttons(MouseButton::Left));
  mouseUp(CPoint(305, 380), buttons(MouseButton::Left));
  EXPECT_EQ(edits, handler->edits) << "the rest of the gesture goes nowhere";
}

TEST_F(KnobTest, followsTheMouseInAndOut)
{
  openEditor();
  auto knob = dynamic_cast<Knob*>(controlWithTag(cut));
  ASSERT_NE(nullptr, knob);
  EXPECT_FALSE(knob->isHovered());
  mouseMove(cutCentre);
  EXPECT_TRUE(knob->isHovered());
  mouseMove(CPoint(305, 375)); // its label
  EXPECT_FALSE(knob->isHovered());
  // This is near the corner of the rectangle, about 21 pixels from the centre and so outside a
  // circle of radius 20: hovering goes by the view's rectangle, not by a round outline.
  mouseMove(CPoint(290, 325));
  EXPECT_TRUE(knob->isHovered());
  // Straight from one knob to the other, with no empty ground between, so leaving and entering
  // come from a single move.
  mouseMove(feedbackCentre);
  EXPECT_FALSE(knob->isHovered());
  EXPECT_TRUE(dynamic_cast<Knob*>(controlWithTag(feedback))->isHovered());
}

} // namespace
} // namespace ZembrelTest
