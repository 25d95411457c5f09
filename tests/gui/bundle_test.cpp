// SPDX-License-Identifier: GPL-3.0-or-later
// The built Zembrel.vst3 as a host meets it: loaded with the SDK's module
// loader, the controller made by its factory, the editor from createView in
// a real X window on the host's run loop, and the mouse moved, pressed and
// dragged by xdotool through the X server.

#include "layouttable.h"
#include "../plugin/statelayout.h"
#include "support/componenthandler.h"
#include "support/image.h"
#include "support/testplugframe.h"
#include "support/testwindow.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/utility/memoryibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace ZembrelTest {
namespace {

constexpr int32_t cut = 27, resonance = 28, feedback = 29;

class BundleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    module = VST3::Hosting::Module::create(ZEMBREL_TEST_BUNDLE, error);
    ASSERT_TRUE(module) << error;
    for (const auto& info : module->getFactory().classInfos()) {
      if (info.category() == kVstComponentControllerClass)
        controller = module->getFactory().createInstance<IEditController>(info.ID());
    }
    ASSERT_TRUE(controller);
    ASSERT_EQ(kResultOk, controller->initialize(&hostContext));
    handler = Steinberg::owned(new RecordingComponentHandler(true));
    controller->setComponentHandler(handler);
    window = std::make_unique<TestWindow>(650, 530);
    ASSERT_TRUE(window->isOpen());
  }

  void TearDown() override
  {
    closeEditor();
    window.reset();
    if (controller) {
      controller->setComponentHandler(nullptr);
      controller->terminate();
    }
    controller = nullptr;
    module = nullptr;
  }

  void openEditor()
  {
    view = Steinberg::owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    attachEditor(1.0);
  }

  // A new view that the host scales for its display before it attaches it.
  void openEditorAt(float factor)
  {
    view = Steinberg::owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    FUnknownPtr<IPlugViewContentScaleSupport> support(view);
    ASSERT_TRUE(support);
    ASSERT_EQ(kResultTrue, support->setContentScaleFactor(factor));
    attachEditor(factor);
  }

  // `factor`: the scale at which the editor is to show.
  void attachEditor(double factor)
  {
    plugFrame = Steinberg::owned(new TestPlugFrame);
    plugFrame->onResize = [this](const ViewRect& size) { window->resize(size.getWidth(), size.getHeight()); };
    view->setFrame(plugFrame);
    ASSERT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
    ASSERT_EQ(1, window->embedClients());
    ASSERT_TRUE(plugFrame->pumpUntil([&] { return isDrawn(window->grab(), factor); }));
  }

  void closeEditor()
  {
    if (!view) return;
    view->removed();
    view->setFrame(nullptr);
    view = nullptr;
  }

  // The 2-pixel frame of the "Osc1" caption is on the screen at this scale.
  static bool isDrawn(const Image& shown, double factor = 1.0)
  {
    const int x = int(10 * factor), y = int(20 * factor), inside = int(12 * factor);
    return !shown.empty() && shown.width() > inside && shown.at(x, y) == black && shown.at(inside, y) == white;
  }

  bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }
  std::string moveTo(double x, double y)
  {
    std::ostringstream out;
    out << "mousemove --window " << window->id() << " " << int(x) << " " << int(y);
    return out.str();
  }
  // Every parameter back to its default, as the host would set it.
  void resetToDefaults()
  {
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
      ParameterInfo info {};
      ASSERT_EQ(kResultOk, controller->getParameterInfo(i, info));
      controller->setParamNormalized(info.id, info.defaultNormalizedValue);
    }
  }

  bool pumpUntilEdits(size_t count)
  {
    return plugFrame->pumpUntil([&] { return handler->edits.size() >= count; });
  }

  // Where the tip of the pointer of a 40 x 40 knob lies for a value.
  static Image::Point tipOf(const Box& knob, double value)
  {
    const double theta = (2 * value - 1) * 150 * 3.14159265358979 / 180;
    return {int(knob.centreX() + 16 * std::sin(theta)), int(knob.centreY() - 16 * std::cos(theta))};
  }

  VST3::Hosting::Module::Ptr module;
  IPtr<IEditController> controller;
  // Not made with new: its release never deletes it.
  HostApplication hostContext;
  IPtr<RecordingComponentHandler> handler;
  IPtr<TestPlugFrame> plugFrame;
  IPtr<IPlugView> view;
  std::unique_ptr<TestWindow> window;
};

const LayoutEntry& entryWithTag(int32_t tag)
{
  for (const auto& entry : editorLayout()) {
    if (entry.tag == tag) return entry;
  }
  throw std::logic_error("no such tag");
}

TEST_F(BundleTest, refusesAHostWithoutARunLoopThenOpensInOneThatHasIt)
{
  view = Steinberg::owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  EXPECT_EQ(kResultFalse, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID)) << "no plug frame";
  auto withoutLoop = Steinberg::owned(new TestPlugFrame(false));
  view->setFrame(withoutLoop);
  EXPECT_EQ(kResultFalse, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID))
      << "a plug frame without run loop";
  EXPECT_EQ(0, window->embedClients()) << "no window was made";

  auto withLoop = Steinberg::owned(new TestPlugFrame);
  view->setFrame(withLoop);
  EXPECT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
  EXPECT_EQ(1, window->embedClients());
  EXPECT_TRUE(withLoop->pumpUntil([&] { return isDrawn(window->grab()); }));
  EXPECT_EQ(kResultOk, view->removed());
  EXPECT_EQ(0u, withLoop->eventHandlerCount());
  EXPECT_EQ(0u, withLoop->timerCount());
  view->setFrame(nullptr);
  view = nullptr;
}

TEST_F(BundleTest, aDragWithTheMouseReachesTheController)
{
  openEditor();
  const Box knob = entryWithTag(feedback).rect;
  ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY()) + " mousedown 1"));
  ASSERT_TRUE(pumpUntilEdits(1));
  // One move at a time, each handled before the next, as a user's hand goes.
  for (int step = 1; step <= 2; ++step) {
    const size_t before = handler->edits.size();
    ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY() - 25 * step)));
    ASSERT_TRUE(pumpUntilEdits(before + 1));
  }
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return handler->edits.back() == endOf(feedback); }));

  const auto& edits = handler->edits;
  EXPECT_EQ(beginOf(feedback), edits.front());
  for (size_t i = 1; i + 1 < edits.size(); ++i) EXPECT_EQ(Edit::perform, edits[i].kind);
  // 50 pixels up at 250 pixels for the whole range.
  const double last = edits[edits.size() - 2].value;
  EXPECT_NEAR(0.2, last, 1e-6);
  EXPECT_EQ(last, controller->getParamNormalized(feedback));
}

TEST_F(BundleTest, aDragWithShiftHeldIsFiveTimesFiner)
{
  openEditor();
  const Box knob = entryWithTag(resonance).rect;
  ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY()) + " keydown shift mousedown 1"));
  ASSERT_TRUE(pumpUntilEdits(1));
  ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY() - 50)));
  ASSERT_TRUE(pumpUntilEdits(2));
  ASSERT_TRUE(xdotool("mouseup 1 keyup shift"));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return handler->edits.back() == endOf(resonance); }));
  EXPECT_NEAR(0.5 + 50 * 0.0008, controller->getParamNormalized(resonance), 1e-6);
}

TEST_F(BundleTest, atTwoTimesADragOf500PixelsSweepsAKnobsWholeRange)
{
  ASSERT_EQ(0.0, controller->getParamNormalized(feedback));
  openEditorAt(2.f);
  ASSERT_EQ(1300, window->currentWidth());
  ASSERT_EQ(1060, window->currentHeight());
  const Box knob = entryWithTag(feedback).rect;
  const int x = int(2 * knob.centreX()), y = int(2 * knob.centreY());
  ASSERT_TRUE(xdotool(moveTo(x, y) + " mousedown 1"));
  ASSERT_TRUE(pumpUntilEdits(1));
  for (int step = 1; step <= 4; ++step) {
    const size_t before = handler->edits.size();
    ASSERT_TRUE(xdotool(moveTo(x, y - 125 * step)));
    ASSERT_TRUE(pumpUntilEdits(before + 1));
  }
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return handler->edits.back() == endOf(feedback); }));

  // A quarter of the range for each 125 physical pixels.
  const auto& edits = handler->edits;
  ASSERT_EQ(6u, edits.size());
  EXPECT_EQ(beginOf(feedback), edits.front());
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(Edit::perform, edits[i].kind);
    EXPECT_NEAR(0.25 * double(i), edits[i].value, 1e-6) << i;
  }
  EXPECT_EQ(1.0, controller->getParamNormalized(feedback));
}

TEST_F(BundleTest, atTwoTimesARightClickAsksForTheMenuAtTheWindowsPoint)
{
  openEditorAt(2.f);
  const Box knob = entryWithTag(cut).rect;
  const int x = int(2 * knob.centreX()), y = int(2 * knob.centreY());
  ASSERT_TRUE(xdotool(moveTo(x, y) + " mousedown 3 mouseup 3"));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return !handler->popups.empty(); }));
  ASSERT_EQ(1u, handler->menuRequests.size());
  EXPECT_EQ(ParamID(cut), handler->menuRequests[0].id);
  EXPECT_EQ(UCoord(x), handler->popups[0].x);
  EXPECT_EQ(UCoord(y), handler->popups[0].y);
}

TEST_F(BundleTest, theControllerKeepsTheFactorForItsNextEditor)
{
  openEditorAt(2.f);
  closeEditor();

  // A host that closes the editor, releases the view and makes a new one
  // without setting the factor again.
  view = Steinberg::owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
  ViewRect size {};
  ASSERT_EQ(kResultTrue, view->getSize(&size));
  EXPECT_EQ(1300, size.getWidth());
  EXPECT_EQ(1060, size.getHeight());
  attachEditor(2.0);
  EXPECT_EQ(1300, window->currentWidth());
  EXPECT_EQ(1060, window->currentHeight());
}

TEST_F(BundleTest, aRightClickOnEachControlAsksTheHostForItsParametersMenu)
{
  openEditor();
  for (const auto& entry : editorLayout()) {
    if (entry.tag < 1) continue;
    SCOPED_TRACE(::testing::Message() << "tag " << entry.tag);
    // Inside the control; a check box's own square for check boxes.
    const bool isBox = entry.kind == Kind::checkBox;
    const int x = int(isBox ? entry.rect.left + 10 : entry.rect.centreX());
    const int y = int(isBox ? entry.rect.top + 10 : entry.rect.centreY());
    handler->clear();
    ASSERT_TRUE(xdotool(moveTo(x, y) + " mousedown 3 mouseup 3"));
    ASSERT_TRUE(plugFrame->pumpUntil([&] { return !handler->popups.empty(); }));
    ASSERT_EQ(1u, handler->menuRequests.size());
    EXPECT_EQ(ParamID(entry.tag), handler->menuRequests[0].id);
    EXPECT_EQ(UCoord(x), handler->popups[0].x);
    EXPECT_EQ(UCoord(y), handler->popups[0].y);
  }
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(BundleTest, captionsLabelsAndTheSplashLabelAskForNoMenu)
{
  openEditor();
  std::ostringstream clicks;
  for (const auto& entry : editorLayout()) {
    if (entry.kind == Kind::caption || entry.kind == Kind::splashLabel)
      clicks << moveTo(entry.rect.centreX(), entry.rect.centreY()) << " mousedown 3 mouseup 3 ";
    if (entry.kind == Kind::knob)
      clicks << moveTo(entry.label.centreX(), entry.label.centreY()) << " mousedown 3 mouseup 3 ";
  }
  ASSERT_TRUE(xdotool(clicks.str()));
  // The X server delivers in order: once a last click on the "Cut" knob is
  // answered, every click before it has been handled.
  const Box knob = entryWithTag(cut).rect;
  ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY()) + " mousedown 3 mouseup 3"));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return !handler->popups.empty(); }));
  ASSERT_EQ(1u, handler->menuRequests.size());
  EXPECT_EQ(ParamID(cut), handler->menuRequests[0].id);
}

TEST_F(BundleTest, theSplashLabelOpensAndClosesTheCreditViewSilently)
{
  openEditor();
  // The credit view's black border covers (20, 20), inside the white of the
  // "Osc1" caption otherwise.
  ASSERT_EQ(white, window->grab().at(21, 21));
  ASSERT_TRUE(xdotool(moveTo(520, 490) + " mousedown 1 mouseup 1"));
  EXPECT_TRUE(plugFrame->pumpUntil([&] { return window->grab().at(21, 21) == black; }));
  ASSERT_TRUE(xdotool(moveTo(100, 300) + " mousedown 1 mouseup 1"));
  EXPECT_TRUE(plugFrame->pumpUntil([&] { return window->grab().at(21, 21) == white; }));
  EXPECT_TRUE(handler->edits.empty());
  EXPECT_TRUE(handler->menuRequests.empty());
}

// The values that the host sets while the editor is open, and the state of a
// project or preset: a knob, a menu of each kind and two check boxes away
// from their defaults.
constexpr int32_t ptrOrder1 = 6, phaseLock1 = 8, dirtyBuffer = 31, filterType = 32;

struct HostChange {
  const char* name;
  std::function<void(IEditController&)> apply;
};

const HostChange hostChanges[] = {
    {"host automation",
     [](IEditController& controller) {
       controller.setParamNormalized(cut, 0.0);
       controller.setParamNormalized(filterType, 0.75); // "Notch"
       controller.setParamNormalized(ptrOrder1, 1.0);   // "Sin"
       controller.setParamNormalized(dirtyBuffer, 1.0);
       controller.setParamNormalized(phaseLock1, 1.0);
     }},
    {"a loaded state",
     [](IEditController& controller) {
       StateImage state = StateImage::defaults();
       state.set(cut, 0.0);
       state.set(filterType, 3);
       state.set(ptrOrder1, 11);
       state.set(dirtyBuffer, 1);
       state.set(phaseLock1, 1);
       ResizableMemoryIBStream stream;
       ASSERT_EQ(kResultOk, stream.write(state.bytes.data(), int32(state.bytes.size()), nullptr));
       ASSERT_EQ(stateSize, state.bytes.size());
       stream.rewind();
       ASSERT_EQ(kResultOk, controller.setComponentState(&stream));
     }},
};

TEST_F(BundleTest, whatTheHostSetsShowsOnTheOpenEditorAsOnAFreshOne)
{
  const Box knob = entryWithTag(cut).rect;
  const Box box = entryWithTag(dirtyBuffer).rect;
  for (const auto& change : hostChanges) {
    SCOPED_TRACE(change.name);
    // No control under the pointer, so that none is highlighted.
    ASSERT_TRUE(xdotool("mousemove 1000 700"));

    // What an editor opened on the changed values shows...
    change.apply(*controller);
    openEditor();
    plugFrame->pumpRounds(10);
    const Image fresh = window->grab();
    closeEditor();

    // ...an editor that is open while they change shows as well.
    resetToDefaults();
    openEditor();
    plugFrame->pumpRounds(10);
    const Image atDefaults = window->grab();
    handler->clear();
    change.apply(*controller);
    EXPECT_TRUE(plugFrame->pumpUntil([&] { return window->grab().differingFrom(fresh) == 0; }));
    const Image shown = window->grab();
    EXPECT_TRUE(handler->edits.empty()) << "nothing went back to the host";

    // The knob's pointer is at 0, the menus show other items, the boxes
    // their check marks.
    const auto atZero = tipOf(knob, 0.0), atOne = tipOf(knob, 1.0);
    EXPECT_EQ(black, shown.at(atZero.x, atZero.y));
    EXPECT_EQ(arcGrey, shown.at(atOne.x, atOne.y));
    for (int32_t tag : {filterType, ptrOrder1}) {
      const Box menu = entryWithTag(tag).rect;
      EXPECT_GT(shown.differingFrom(atDefaults, int(menu.left), int(menu.top), int(menu.right), int(menu.bottom)), 0)
          << "menu " << tag;
    }
    EXPECT_GT(shown.count(int(box.left), int(box.top), int(box.left) + 20, int(box.bottom), blue), 0);
    EXPECT_EQ(0, atDefaults.count(int(box.left), int(box.top), int(box.left) + 20, int(box.bottom), blue));

    closeEditor();
    resetToDefaults();
  }
}

// The words are the controller's and change with it; the editor tests check
// them letter by letter. Here: that the label on the screen changes with the
// control under the pointer and its value, and shows the name again after.
TEST_F(BundleTest, theSplashLabelReadsOutTheHoveredControlAndShowsTheNameAfterwards)
{
  auto inSplash = [](const Image& a, const Image& b) { return a.differingFrom(b, 415, 470, 625, 510); };
  ASSERT_TRUE(xdotool("mousemove 1000 700"));
  openEditor();
  plugFrame->pumpRounds(10);
  const Image name = window->grab();

  const Box knob = entryWithTag(cut).rect;
  ASSERT_TRUE(xdotool(moveTo(knob.centreX(), knob.centreY())));
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return inSplash(window->grab(), name) > 0; }));
  plugFrame->pumpRounds(5);
  const Image onKnob = window->grab();

  const Box menu = entryWithTag(filterType).rect;
  ASSERT_TRUE(xdotool(moveTo(menu.centreX(), menu.centreY())));
  ASSERT_TRUE(plugFrame->pumpUntil([&] {
    const Image now = window->grab();
    return inSplash(now, name) > 0 && inSplash(now, onKnob) > 0;
  }));
  plugFrame->pumpRounds(5);
  const Image onMenu = window->grab();

  // The host changes the hovered parameter: the readout follows.
  controller->setParamNormalized(filterType, 0.75);
  ASSERT_TRUE(plugFrame->pumpUntil([&] {
    const Image now = window->grab();
    return inSplash(now, name) > 0 && inSplash(now, onMenu) > 0;
  }));

  // Between the key tracking knobs and the label: no control.
  ASSERT_TRUE(xdotool(moveTo(405, 480)));
  EXPECT_TRUE(plugFrame->pumpUntil([&] { return inSplash(window->grab(), name) == 0; }));
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(BundleTest, screenshotOfTheOpenedEditor)
{
  openEditor();
  ASSERT_TRUE(window->saveScreenshot(ZEMBREL_EDITOR_SCREENSHOT));
  std::ifstream png(ZEMBREL_EDITOR_SCREENSHOT, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}

} // namespace
} // namespace ZembrelTest
