// SPDX-License-Identifier: GPL-3.0-or-later
// The editor follows the controller: values that the host sets while the
// editor is open show on their controls without a word back to the host, a
// drag is not disturbed by what comes back of it, and the splash label reads
// out the parameter under the mouse or in an edit.

#include "editortesting.h"
#include "layouttable.h"

#include "gui/checkbox.h"
#include "gui/knob.h"
#include "gui/optionmenu.h"
#include "gui/splashlabel.h"

#include "base/source/updatehandler.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include "vstgui/lib/cframe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

constexpr int32_t cut = 27;         // knob (285, 320, 325, 360)
constexpr int32_t feedback = 29;    // knob (405, 320, 445, 360), default 0
constexpr int32_t dirtyBuffer = 31; // check box at (520, 290)
constexpr int32_t filterType = 32;  // menu (520, 320, 620, 340)
const CPoint feedbackCentre(425, 340);
const CPoint nowhere(405, 480); // between the key tracking knobs and the splash label

int differingIn(const Image& a, const Image& b, const Box& area)
{
  return a.differingFrom(b, int(area.left), int(area.top), int(area.right), int(area.bottom));
}

const LayoutEntry& entryWithTag(int32_t tag)
{
  for (const auto& entry : editorLayout()) {
    if (entry.tag == tag) return entry;
  }
  throw std::logic_error("no such tag");
}

std::string utf8(const std::u16string& text)
{
  return VST3::StringConvert::convert(reinterpret_cast<const TChar*>(text.c_str()));
}

// A controller that keeps values only to 1/64, as a host's or a parameter's
// own resolution might: what comes back of an edit is not what was sent.
class CoarseController : public TestController {
public:
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
  {
    return TestController::setParamNormalized(id, std::round(value * 64) / 64);
  }
};

class FollowTest : public EditorTest {
protected:
  SplashLabel* splashOf(CFrame* f) const
  {
    for (uint32_t i = 0; f && i < f->getNbViews(); ++i) {
      if (auto label = dynamic_cast<SplashLabel*>(f->getView(i))) return label;
    }
    return nullptr;
  }
  std::string shownBySplash() const
  {
    auto label = splashOf(frame());
    return label ? label->shownText().getString() : "(no splash label)";
  }

  // What the splash label must read for the parameter: its title and the
  // controller's text for its current value.
  std::string readoutOf(int32_t tag)
  {
    String128 text {};
    EXPECT_EQ(kResultOk, controller->getParamStringByValue(tag, controller->getParamNormalized(tag), text));
    return utf8(TestController::titleOf(tag)) + " " + VST3::StringConvert::convert(text);
  }

  size_t dependentsOf(int32_t tag)
  {
    return UpdateHandler::instance()->countDependencies(controller->getParameterObject(tag));
  }

  void useController(IPtr<TestController> other)
  {
    controller->setComponentHandler(nullptr);
    controller->terminate();
    controller = other;
    ASSERT_EQ(kResultOk, controller->initialize(nullptr));
    controller->setComponentHandler(handler);
  }

  std::vector<ParamValue> performedValues() const
  {
    std::vector<ParamValue> values;
    for (const auto& edit : handler->edits) {
      if (edit.kind == Edit::perform) values.push_back(edit.value);
    }
    return values;
  }
};

TEST_F(FollowTest, valuesSetAtTheControllerShowAsAFreshEditorWouldShowThem)
{
  openEditor();
  const Image atDefaults = render(*frame());
  handler->clear();
  controller->setParamCalls = 0;

  // Every parameter with a control, the way automation or a loaded state
  // reaches the controller.
  for (int32_t tag = 1; tag < 54; ++tag) controller->setParamNormalized(tag, distinctValue(tag));
  EXPECT_EQ(53, controller->setParamCalls) << "the editor sets nothing back";
  EXPECT_TRUE(handler->edits.empty());
  for (int32_t tag = 1; tag < 54; ++tag)
    EXPECT_EQ(float(distinctValue(tag)), controlWithTag(tag)->getValueNormalized()) << "tag " << tag;
  const Image followed = render(*frame());

  closeEditor();
  openEditor();
  EXPECT_EQ(0, render(*frame()).differingFrom(followed));
  // The pictures differ where a knob, a menu and a check box show a value.
  for (int32_t tag : {cut, filterType, dirtyBuffer}) {
    SCOPED_TRACE(::testing::Message() << "tag " << tag);
    EXPECT_GT(differingIn(atDefaults, followed, entryWithTag(tag).rect), 0);
  }
}

TEST_F(FollowTest, aMenuAndASwitchShowWhatTheEngineMakesOfValuesBetweenTheirSteps)
{
  openEditor();
  struct Case {
    int32_t tag;
    double value;
    float shown; // the control's own value: the item index, or off and on
  };
  // Item index min(trunc(v * items), last); a switch is on above 0.5.
  const Case cases[] = {
      {filterType, 0.5, 2.f}, {filterType, 0.39, 1.f}, {filterType, 0.99, 4.f},  {5, 0.49, 1.f},
      {6, 0.9, 10.f},         {dirtyBuffer, 0.5, 0.f}, {dirtyBuffer, 0.51, 1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tag " << c.tag << " at " << c.value);
    controller->setParamNormalized(c.tag, c.value);
    EXPECT_EQ(c.shown, controlWithTag(c.tag)->getValue());
  }
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(FollowTest, aDragIsNotDisturbedByWhatComesBackOfIt)
{
  useController(Steinberg::owned(new CoarseController));
  controller->setParamNormalized(feedback, 0.0);
  openEditor();
  handler->clear();

  mouseMove(feedbackCentre);
  mouseDown(feedbackCentre, buttons(MouseButton::Left));
  const CPoint path[] = {{425, 330}, {425, 305}, {425, 325}};
  for (const auto& where : path) mouseMove(where, buttons(MouseButton::Left));
  mouseUp(path[2], buttons(MouseButton::Left));

  // 10 and 25 pixels up, then 20 down, at 0.004 a pixel: the drag's own
  // values, not the coarse ones that came back (0.046875 + 0.1 ...).
  const auto sent = performedValues();
  ASSERT_EQ(3u, sent.size());
  EXPECT_NEAR(0.04, sent[0], 1e-6);
  EXPECT_NEAR(0.14, sent[1], 1e-6);
  EXPECT_NEAR(0.06, sent[2], 1e-6);
  // Once the hand lets go, the knob shows what the controller keeps.
  EXPECT_EQ(float(0.0625), controlWithTag(feedback)->getValueNormalized());
}

TEST_F(FollowTest, aHostValueDuringADragWaitsForTheDragToEnd)
{
  controller->setParamNormalized(feedback, 0.0);
  openEditor();
  handler->clear();
  auto knob = controlWithTag(feedback);

  mouseMove(feedbackCentre);
  mouseDown(feedbackCentre, buttons(MouseButton::Left));
  mouseMove(CPoint(425, 315), buttons(MouseButton::Left)); // 0.1
  controller->setParamNormalized(feedback, 0.9);
  EXPECT_FLOAT_EQ(0.1f, knob->getValueNormalized()) << "the hand holds the knob";
  mouseMove(CPoint(425, 290), buttons(MouseButton::Left)); // 0.1 more
  EXPECT_NEAR(0.2, performedValues().back(), 1e-6);

  controller->setParamNormalized(feedback, 0.7);
  mouseUp(CPoint(425, 290), buttons(MouseButton::Left));
  EXPECT_FLOAT_EQ(0.7f, knob->getValueNormalized()) << "the host's last value, once the drag is over";
  // Nothing the host set went back to it.
  EXPECT_EQ(2u, performedValues().size());
  EXPECT_EQ(endOf(feedback), handler->edits.back());
}

TEST_F(FollowTest, theSplashLabelReadsOutTheControlUnderTheMouse)
{
  openEditor();
  EXPECT_EQ("Zembrel", shownBySplash());
  // A knob, both kinds of menu and a check box, at values off their defaults.
  const int32_t tags[] = {cut, filterType, 6, dirtyBuffer, 8, 49};
  for (int32_t tag : tags) {
    controller->setParamNormalized(tag, distinctValue(tag));
    const Box place = entryWithTag(tag).rect;
    SCOPED_TRACE(::testing::Message() << "tag " << tag);
    // Check boxes: on the box itself, which is at the left of the title.
    mouseMove(entryWithTag(tag).kind == Kind::checkBox ? CPoint(place.left + 10, place.top + 10)
                                                       : CPoint(place.centreX(), place.centreY()));
    EXPECT_EQ(readoutOf(tag), shownBySplash());
    EXPECT_NE(std::string::npos, shownBySplash().find("Parameter " + std::to_string(tag) + " "));
    mouseMove(nowhere);
    EXPECT_EQ("Zembrel", shownBySplash());
  }

  // From one control straight to the next, and over views that are none.
  mouseMove(CPoint(305, 340));
  mouseMove(CPoint(365, 340));
  EXPECT_EQ(readoutOf(28), shownBySplash());
  mouseMove(CPoint(305, 375)); // the "Cut" knob's name
  EXPECT_EQ("Zembrel", shownBySplash());
  mouseMove(CPoint(300, 300)); // the "Filter" caption
  EXPECT_EQ("Zembrel", shownBySplash());
  mouseMove(CPoint(520, 490)); // the splash label itself
  EXPECT_EQ("Zembrel", shownBySplash());
}

TEST_F(FollowTest, theReadoutFollowsTheValueWhileTheMouseStays)
{
  openEditor();
  mouseMove(CPoint(305, 340));
  const std::string before = shownBySplash();
  controller->setParamNormalized(cut, 0.25);
  EXPECT_EQ(readoutOf(cut), shownBySplash());
  EXPECT_NE(before, shownBySplash());
  // Another parameter's value leaves the readout alone.
  controller->setParamNormalized(feedback, 0.5);
  EXPECT_EQ(readoutOf(cut), shownBySplash());
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(FollowTest, aDragReadsOutEachValueEvenWithTheMouseOffTheKnob)
{
  controller->setParamNormalized(feedback, 0.0);
  openEditor();
  mouseMove(feedbackCentre);
  mouseDown(feedbackCentre, buttons(MouseButton::Left));
  for (int step = 1; step <= 3; ++step) {
    mouseMove(CPoint(425, 340 - 20 * step), buttons(MouseButton::Left));
    EXPECT_EQ(readoutOf(feedback), shownBySplash()) << "step " << step;
  }
  // Up and away over the modulation knobs, the button still held.
  mouseMove(CPoint(305, 100), buttons(MouseButton::Left));
  EXPECT_NEAR(0.96, controller->getParamNormalized(feedback), 1e-6) << "240 pixels up from 0";
  EXPECT_EQ(readoutOf(feedback), shownBySplash());
  mouseUp(CPoint(305, 100), buttons(MouseButton::Left));
  mouseMove(nowhere);
  EXPECT_EQ("Zembrel", shownBySplash());
}

TEST_F(FollowTest, aClickOnTheSplashLabelStillOpensTheCreditView)
{
  openEditor();
  mouseMove(CPoint(305, 340));
  click(CPoint(520, 490));
  EXPECT_NE(nullptr, frame()->getModalView());
  click(CPoint(100, 300));
  EXPECT_EQ(nullptr, frame()->getModalView());
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(FollowTest, severalEditorsOfOneControllerAllFollowIt)
{
  openEditor();
  TestWindow secondWindow(650, 530);
  auto secondFrame = Steinberg::owned(new TestPlugFrame);
  auto second = Steinberg::owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(second);
  second->setFrame(secondFrame);
  ASSERT_EQ(kResultOk, second->attached(secondWindow.parentHandle(), kPlatformTypeX11EmbedWindowID));
  auto secondEditor = dynamic_cast<PlugEditor*>(second.get());
  auto knobThere = [&](int32_t tag) {
    for (uint32_t i = 0; i < secondEditor->getFrame()->getNbViews(); ++i) {
      auto control = dynamic_cast<Knob*>(secondEditor->getFrame()->getView(i));
      if (control && control->getTag() == tag) return control;
    }
    return static_cast<Knob*>(nullptr);
  };
  EXPECT_EQ(2u, dependentsOf(cut));

  // A drag in the first editor moves the knob in the second.
  controller->setParamNormalized(feedback, 0.0);
  mouseMove(feedbackCentre);
  mouseDown(feedbackCentre, buttons(MouseButton::Left));
  mouseMove(CPoint(425, 290), buttons(MouseButton::Left));
  EXPECT_FLOAT_EQ(0.2f, knobThere(feedback)->getValueNormalized());
  mouseUp(CPoint(425, 290), buttons(MouseButton::Left));

  // The host reaches both; after one closes, the other still.
  controller->setParamNormalized(cut, 0.3);
  EXPECT_FLOAT_EQ(0.3f, controlWithTag(cut)->getValueNormalized());
  EXPECT_FLOAT_EQ(0.3f, knobThere(cut)->getValueNormalized());
  closeEditor();
  EXPECT_EQ(1u, dependentsOf(cut));
  controller->setParamNormalized(cut, 0.6);
  EXPECT_FLOAT_EQ(0.6f, knobThere(cut)->getValueNormalized());

  second->removed();
  second->setFrame(nullptr);
  EXPECT_EQ(0u, dependentsOf(cut));
  EXPECT_EQ(kResultOk, controller->setParamNormalized(cut, 0.1));
}

TEST_F(FollowTest, anEditorFollowsOnlyWhileOpenAndAgainWhenReopened)
{
  openEditor();
  EXPECT_EQ(0u, dependentsOf(0)) << "Bypass has no control";
  for (int32_t tag = 1; tag < 54; ++tag) EXPECT_EQ(1u, dependentsOf(tag)) << "tag " << tag;

  ASSERT_EQ(kResultOk, view->removed());
  for (int32_t tag = 1; tag < 54; ++tag) EXPECT_EQ(0u, dependentsOf(tag)) << "tag " << tag;
  controller->setParamNormalized(cut, 0.4);

  ASSERT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
  EXPECT_FLOAT_EQ(0.4f, controlWithTag(cut)->getValueNormalized());
  controller->setParamNormalized(cut, 0.8);
  EXPECT_FLOAT_EQ(0.8f, controlWithTag(cut)->getValueNormalized());
  EXPECT_EQ(1u, dependentsOf(cut));
}

TEST_F(FollowTest, aControllerTerminatedUnderAnOpenEditorLeavesItSafeToClose)
{
  openEditor();
  IPtr<Parameter> parameter = controller->getParameterObject(cut);
  controller->setComponentHandler(nullptr);
  controller->terminate();
  // The editor still holds the parameter it follows, and lets go on closing.
  EXPECT_EQ(1u, UpdateHandler::instance()->countDependencies(parameter));
  closeEditor();
  EXPECT_EQ(0u, UpdateHandler::instance()->countDependencies(parameter));
}

// The same through the X server: the pointer moved by xdotool, the label as
// the window shows it.
TEST_F(FollowTest, theReadoutOnScreenFollowsTheRealMouse)
{
  openEditor();
  auto xdotool = [&](int x, int y) {
    std::ostringstream command;
    command << "xdotool mousemove --window " << window->id() << " " << x << " " << y;
    return std::system(command.str().c_str()) == 0;
  };
  const Box splashArea {415, 470, 625, 510};
  ASSERT_TRUE(xdotool(int(nowhere.x), int(nowhere.y)));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return window->grab().at(10, 20) == black; }));
  plugFrame->pumpRounds(10);
  const Image name = window->grab();

  controller->setParamNormalized(cut, 0.5);
  ASSERT_TRUE(xdotool(305, 340));
  EXPECT_TRUE(plugFrame->pumpUntil(
      [&] { return shownBySplash() == readoutOf(cut) && differingIn(name, window->grab(), splashArea) > 0; }));

  ASSERT_TRUE(xdotool(int(nowhere.x), int(nowhere.y)));
  EXPECT_TRUE(plugFrame->pumpUntil(
      [&] { return shownBySplash() == "Zembrel" && differingIn(name, window->grab(), splashArea) == 0; }));
  EXPECT_TRUE(handler->edits.empty());
}

} // namespace
} // namespace ZembrelTest
