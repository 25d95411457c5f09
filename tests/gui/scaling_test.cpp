// SPDX-License-Identifier: GPL-3.0-or-later
// The editor at the host's display scale (IPlugViewContentScaleSupport): its
// size and the way it asks the host for it, its picture in the X server
// against the 1x picture, the mouse in physical pixels, and the factor
// across views.

#include "editortesting.h"
#include "layouttable.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include "vstgui/lib/cdatabrowser.h"
#include "vstgui/lib/cframe.h"

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

constexpr int32_t feedback = 29;   // knob (405, 320, 445, 360), default 0
constexpr int32_t filterType = 32; // menu (520, 320, 620, 340)

CDataBrowser* findList(CView* view)
{
  if (auto list = dynamic_cast<CDataBrowser*>(view)) return list;
  if (auto container = view ? view->asViewContainer() : nullptr) {
    for (uint32_t i = 0; i < container->getNbViews(); ++i) {
      if (auto list = findList(container->getView(i))) return list;
    }
  }
  return nullptr;
}

// A point of the layout in the window's physical pixels.
CPoint physical(CPoint layoutPoint, double factor) { return CPoint(layoutPoint.x * factor, layoutPoint.y * factor); }

bool sameSize(const ViewRect& size, int width, int height)
{
  return size.left == 0 && size.top == 0 && size.getWidth() == width && size.getHeight() == height;
}

// How the 2x picture is held against the 1x one. Halved (each pixel the
// mean of a 2 x 2 block) it would equal the 1x picture if both were drawn
// exactly. They are not, in two ways, both at the edges of what is drawn:
// VSTGUI snaps lines to whole physical pixels, which at 1x moves a menu's
// 1-pixel frame by half a pixel and spreads it grey over two pixels where 2x
// draws it sharp and black; and text is hinted at twice its size, so glyph
// edges fall a little differently. Neither moves an edge by more
// than a pixel. So both pictures are blurred over 3 x 3 pixels first, and a
// pixel differs when a channel differs by more than `tolerance` of 255. A
// view passes when at most `allowedFraction` of its drawn pixels (more than
// `tolerance` from white in either picture) differ.
//
// As the editor draws now, the splash label's 24-point name differs most,
// at about 2 %; every other view stays under 1 %. A view left out of the 2x
// picture makes 60 % or more of its pixels differ, a knob drawn without the
// zoom about 95 %, a view drawn at half its size (a font or a line width
// that missed the zoom) 40 % or more, and one drawn 2 pixels off 7 % or more.
constexpr int tolerance = 64;
constexpr double allowedFraction = 0.05;

Image blurred(const Image& picture)
{
  Image result(picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      int red = 0, green = 0, blue = 0, count = 0;
      for (int yy = std::max(0, y - 1); yy <= std::min(picture.height() - 1, y + 1); ++yy) {
        for (int xx = std::max(0, x - 1); xx <= std::min(picture.width() - 1, x + 1); ++xx) {
          const Rgb c = picture.at(xx, yy);
          red += c.red;
          green += c.green;
          blue += c.blue;
          ++count;
        }
      }
      result.set(x, y, {(red + count / 2) / count, (green + count / 2) / count, (blue + count / 2) / count});
    }
  }
  return result;
}

struct Region {
  std::string name;
  Box box;
};

// Every view of the layout (a knob and its name apart), and the whole window.
std::vector<Region> comparedRegions()
{
  std::vector<Region> regions;
  for (const auto& entry : editorLayout()) {
    std::ostringstream name;
    switch (entry.kind) {
      case Kind::caption: name << "caption \"" << entry.text << "\""; break;
      case Kind::knob: name << "knob \"" << entry.text << "\""; break;
      case Kind::optionMenu: name << "menu"; break;
      case Kind::checkBox: name << "check box \"" << entry.text << "\""; break;
      case Kind::splashLabel: name << "splash label"; break;
    }
    if (entry.tag >= 0) name << " (tag " << entry.tag << ")";
    regions.push_back({name.str(), entry.rect});
    if (entry.kind == Kind::knob) regions.push_back({"the name of the " + name.str(), entry.label});
  }
  regions.push_back({"the whole window", {0, 0, 650, 530}});
  return regions;
}

struct Difference {
  int differing = 0;
  int drawn = 0;
  double fraction() const { return drawn ? double(differing) / drawn : 0.0; }
};

// Both pictures blurred, 650 x 530.
Difference differenceIn(const Image& oneTimes, const Image& halved, const Box& box)
{
  Difference result;
  auto far = [](const Rgb& a, const Rgb& b) { return !a.near(b, tolerance); };
  for (int y = int(box.top); y < std::min(int(box.bottom), oneTimes.height()); ++y) {
    for (int x = int(box.left); x < std::min(int(box.right), oneTimes.width()); ++x) {
      const Rgb a = oneTimes.at(x, y), b = halved.at(x, y);
      if (far(a, white) || far(b, white)) ++result.drawn;
      if (far(a, b)) ++result.differing;
    }
  }
  return result;
}

// Expects every region of the halved 2x picture to match the 1x picture.
void expectTwiceAsLarge(const Image& oneTimes, const Image& twoTimes)
{
  ASSERT_EQ(650, oneTimes.width());
  ASSERT_EQ(530, oneTimes.height());
  ASSERT_EQ(1300, twoTimes.width());
  ASSERT_EQ(1060, twoTimes.height());
  const Image a = blurred(oneTimes), b = blurred(twoTimes.scaledDown(2));
  for (const auto& region : comparedRegions()) {
    const Difference d = differenceIn(a, b, region.box);
    EXPECT_LE(d.fraction(), allowedFraction)
        << region.name << ": " << d.differing << " of " << d.drawn << " drawn pixels differ";
  }
}

class ScalingTest : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    // Off the window at any factor, so that nothing is hovered but by
    // the test's own mouse events.
    window->movePointer(1919, 1199);
  }

  tresult scaleTo(float factor)
  {
    FUnknownPtr<IPlugViewContentScaleSupport> support(view);
    return support ? support->setContentScaleFactor(factor) : kNoInterface;
  }

  // A new view that the host scales before it attaches it, as hosts do.
  void openEditorAt(float factor)
  {
    createEditor();
    ASSERT_TRUE(view);
    ASSERT_EQ(kResultTrue, scaleTo(factor));
    attachEditor();
  }

  ViewRect viewSize() const
  {
    ViewRect size {};
    view->getSize(&size);
    return size;
  }

  // Pumps the host's run loop until the editor has drawn itself: at any
  // factor the "Osc1" caption's frame crosses layout point (10, 20).
  bool waitUntilDrawn(double factor)
  {
    const int x = int(10 * factor), y = int(20 * factor);
    return plugFrame->pumpUntil([&] {
      const Image shown = window->grab();
      return !shown.empty() && shown.at(x, y) == black;
    });
  }

  // What the window shows once the editor has drawn what the mouse did
  // (a menu's list fades in over 120 ms).
  Image settledPicture()
  {
    plugFrame->pumpRounds(40);
    return window->grab();
  }

  void hover(CPoint layoutPoint, double factor) { mouseMove(physical(layoutPoint, factor)); }
  void clickAt(CPoint layoutPoint, double factor) { click(physical(layoutPoint, factor)); }
};

TEST_F(ScalingTest, theViewAnswersTheInterface)
{
  createEditor();
  IPlugViewContentScaleSupport* support = nullptr;
  ASSERT_EQ(kResultOk, view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&support)));
  ASSERT_NE(nullptr, support);
  support->release();
}

TEST_F(ScalingTest, aHostThatSetsNoFactorGetsTheEditorAtOneTimes)
{
  openEditor();
  EXPECT_TRUE(sameSize(viewSize(), 650, 530));
  EXPECT_EQ(1.0, frame()->getZoom());
  EXPECT_TRUE(frame()->getTransform().isInvariant());
  EXPECT_EQ(CRect(0, 0, 650, 530), frame()->getViewSize());
}

TEST_F(ScalingTest, theFactorSetsTheSizeBeforeAndAfterTheViewIsAttached)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float factor;
    tresult result;
    double zoom;
    int width, height;
  };
  // Each case starts from 1.5 (975 x 795), so that a refused factor shows.
  const Case cases[] = {
      {"one", 1.f, kResultTrue, 1.0, 650, 530},
      {"two", 2.f, kResultTrue, 2.0, 1300, 1060},
      {"one and a half", 1.5f, kResultTrue, 1.5, 975, 795},
      {"a quarter more, rounded to whole pixels", 1.25f, kResultTrue, 1.25, 813, 663},
      {"four", 4.f, kResultTrue, 4.0, 2600, 2120},
      {"below one is one", 0.5f, kResultTrue, 1.0, 650, 530},
      {"above four is four", 6.f, kResultTrue, 4.0, 2600, 2120},
      {"zero is refused", 0.f, kInvalidArgument, 1.5, 975, 795},
      {"a negative factor is refused", -2.f, kInvalidArgument, 1.5, 975, 795},
      {"not a number is refused", nan, kInvalidArgument, 1.5, 975, 795},
      {"infinity is refused", infinity, kInvalidArgument, 1.5, 975, 795},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    createEditor();
    ASSERT_EQ(kResultTrue, scaleTo(1.5f));
    EXPECT_EQ(c.result, scaleTo(c.factor));
    // Before the view is attached, getSize answers the new size at once.
    EXPECT_TRUE(sameSize(viewSize(), c.width, c.height));

    attachEditor();
    ASSERT_NE(nullptr, frame());
    EXPECT_TRUE(sameSize(plugFrame->lastRequest(), c.width, c.height)) << "asked of the host";
    EXPECT_EQ(c.width, window->currentWidth());
    EXPECT_EQ(c.height, window->currentHeight());
    EXPECT_EQ(CRect(0, 0, c.width, c.height), frame()->getViewSize());
    EXPECT_EQ(c.zoom, frame()->getZoom());
    EXPECT_TRUE(sameSize(viewSize(), c.width, c.height));
    closeEditor();
  }
}

TEST_F(ScalingTest, whileOpenTheEditorAsksTheHostAndRescalesInOnSize)
{
  openEditor();
  // What the host sees of the editor when it gets the request, before it
  // calls onSize: the old size, as the SDK's resizing sequence has it.
  ViewRect sizeWhenAsked {};
  CRect frameWhenAsked;
  plugFrame->onResize = [&](const ViewRect& size) {
    view->getSize(&sizeWhenAsked);
    frameWhenAsked = frame()->getViewSize();
    window->resize(size.getWidth(), size.getHeight());
  };

  int requests = plugFrame->resizeRequests();
  EXPECT_EQ(kResultTrue, scaleTo(2.f));
  EXPECT_EQ(++requests, plugFrame->resizeRequests());
  EXPECT_TRUE(sameSize(plugFrame->lastRequest(), 1300, 1060));
  EXPECT_TRUE(sameSize(sizeWhenAsked, 650, 530));
  EXPECT_EQ(CRect(0, 0, 650, 530), frameWhenAsked);
  EXPECT_TRUE(sameSize(viewSize(), 1300, 1060));
  EXPECT_EQ(CRect(0, 0, 1300, 1060), frame()->getViewSize());
  EXPECT_EQ(2.0, frame()->getZoom());

  EXPECT_EQ(kResultTrue, scaleTo(1.f));
  EXPECT_EQ(++requests, plugFrame->resizeRequests());
  EXPECT_TRUE(sameSize(viewSize(), 650, 530));
  EXPECT_EQ(CRect(0, 0, 650, 530), frame()->getViewSize());
  EXPECT_TRUE(frame()->getTransform().isInvariant());

  // The size the editor has already: nothing to ask.
  EXPECT_EQ(kResultTrue, scaleTo(1.f));
  EXPECT_EQ(requests, plugFrame->resizeRequests());
}

TEST_F(ScalingTest, aHostThatRefusesTheSizeKeepsTheEditorAsItWasUntilItsNextOnSize)
{
  openEditor();
  plugFrame->refusesResize = true;
  EXPECT_EQ(kResultFalse, scaleTo(2.f));
  EXPECT_TRUE(sameSize(viewSize(), 650, 530));
  EXPECT_EQ(CRect(0, 0, 650, 530), frame()->getViewSize());
  EXPECT_EQ(1.0, frame()->getZoom());

  // The host makes room later: the editor draws at the factor it was given.
  window->resize(1300, 1060);
  ViewRect room(0, 0, 1300, 1060);
  EXPECT_EQ(kResultTrue, view->onSize(&room));
  EXPECT_EQ(CRect(0, 0, 1300, 1060), frame()->getViewSize());
  EXPECT_EQ(2.0, frame()->getZoom());
}

TEST_F(ScalingTest, atTwoTimesTheScreenShowsTheOneTimesPictureTwiceAsLarge)
{
  struct Scene {
    const char* name;
    // Brings the editor into the scene with mouse events at a factor.
    std::function<void(double)> enter;
  };
  const Scene scenes[] = {
      {"as opened", [](double) {}},
      {"the Feed knob and a check box hovered",
       [this](double f) {
         hover(CPoint(530, 300), f); // "Dirty Buffer"'s box
         hover(CPoint(425, 340), f);
       }},
      {"the filter type's list open", [this](double f) { clickAt(CPoint(570, 330), f); }},
      {"the credit view open", [this](double f) { clickAt(CPoint(520, 490), f); }},
  };
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    openEditorAt(1.f);
    ASSERT_TRUE(waitUntilDrawn(1.0));
    scene.enter(1.0);
    const Image oneTimes = settledPicture();
    closeEditor();

    openEditorAt(2.f);
    ASSERT_EQ(1300, window->currentWidth());
    ASSERT_EQ(1060, window->currentHeight());
    ASSERT_TRUE(waitUntilDrawn(2.0));
    scene.enter(2.0);
    const Image twoTimes = settledPicture();
    closeEditor();

    expectTwiceAsLarge(oneTimes, twoTimes);
  }
}

TEST_F(ScalingTest, theComparisonSeesAViewThatIsMissingFromTheLargerPicture)
{
  openEditorAt(1.f);
  ASSERT_TRUE(waitUntilDrawn(1.0));
  const Image oneTimes = settledPicture();
  closeEditor();
  openEditorAt(2.f);
  ASSERT_TRUE(waitUntilDrawn(2.0));
  const Image twoTimes = settledPicture();
  closeEditor();

  const Image a = blurred(oneTimes);
  const Image halved = twoTimes.scaledDown(2);
  for (const auto& region : comparedRegions()) {
    Image without = halved;
    for (int y = int(region.box.top); y < std::min(int(region.box.bottom), 530); ++y)
      for (int x = int(region.box.left); x < std::min(int(region.box.right), 650); ++x) without.set(x, y, white);
    EXPECT_GT(differenceIn(a, blurred(without), region.box).fraction(), allowedFraction) << region.name;
  }
}

TEST_F(ScalingTest, aKnobsWholeRangeIs250LayoutPixelsAtEveryFactor)
{
  struct Case {
    float factor;
    double physicalPixels; // straight up, in five equal moves
    bool withShift;
    double value;
  };
  const Case cases[] = {
      {1.f, 250, false, 1.0}, {2.f, 500, false, 1.0},  {2.f, 250, false, 0.5},
      {2.f, 500, true, 0.2},  {1.5f, 375, false, 1.0}, {4.f, 1000, false, 1.0},
  };
  const Modifiers shift(ModifierKey::Shift);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.physicalPixels << " pixels at " << c.factor
                                      << (c.withShift ? " with Shift" : ""));
    controller->setParamNormalized(feedback, 0.0);
    openEditorAt(c.factor);
    handler->clear();
    CPoint where = physical(CPoint(425, 340), c.factor);
    const Modifiers modifiers = c.withShift ? shift : Modifiers();
    mouseMove(where);
    mouseDown(where, buttons(MouseButton::Left), modifiers);
    for (int i = 0; i < 5; ++i) {
      where.offset(0, -c.physicalPixels / 5);
      mouseMove(where, buttons(MouseButton::Left), modifiers);
    }
    mouseUp(where, buttons(MouseButton::Left), modifiers);

    ASSERT_EQ(7u, handler->edits.size());
    EXPECT_EQ(beginOf(feedback), handler->edits.front());
    EXPECT_EQ(endOf(feedback), handler->edits.back());
    EXPECT_NEAR(c.value, handler->edits[5].value, 1e-6);
    closeEditor();
  }
}

TEST_F(ScalingTest, atTwoTimesARightClickAsksForTheParametersMenuAtTheWindowsPoint)
{
  openEditorAt(2.f);
  for (const auto& entry : editorLayout()) {
    if (entry.tag < 1) continue;
    SCOPED_TRACE(::testing::Message() << "tag " << entry.tag);
    // Inside the control; a check box's own square for check boxes.
    const bool isBox = entry.kind == Kind::checkBox;
    const CPoint where = physical(
        CPoint(isBox ? entry.rect.left + 10 : entry.rect.centreX(), isBox ? entry.rect.top + 10 : entry.rect.centreY()),
        2.0);
    handler->clear();
    click(where, buttons(MouseButton::Right));
    ASSERT_EQ(1u, handler->menuRequests.size());
    EXPECT_EQ(ParamID(entry.tag), handler->menuRequests[0].id);
    ASSERT_EQ(1u, handler->popups.size());
    EXPECT_EQ(UCoord(where.x), handler->popups[0].x);
    EXPECT_EQ(UCoord(where.y), handler->popups[0].y);
  }
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(ScalingTest, atTwoTimesAClickOnAListItemChoosesIt)
{
  openEditorAt(2.f);
  handler->clear();
  clickAt(CPoint(570, 330), 2.0);
  auto list = findList(frame()->getModalView());
  ASSERT_NE(nullptr, list) << "the list is open";
  // "Notch", the fourth item; translateToGlobal takes the frame's zoom in.
  const CRect cell = list->getCellBounds(CDataBrowser::Cell(3, 0));
  const CPoint where = list->translateToGlobal(list->getViewSize().getTopLeft() + cell.getCenter());
  // The list fades in; until it is visible it takes no clicks.
  plugFrame->pumpRounds(40);
  click(where);
  ASSERT_TRUE(plugFrame->pumpUntil([&] { return frame()->getModalView() == nullptr; }));
  ASSERT_GE(handler->edits.size(), 3u);
  EXPECT_EQ(performOf(filterType, 0.75), handler->edits[handler->edits.size() - 2]);
}

TEST_F(ScalingTest, theFactorOutlivesTheViewButBelongsToItsController)
{
  openEditorAt(2.f);
  closeEditor();

  // The host makes a new view and sets no factor.
  openEditor();
  EXPECT_TRUE(sameSize(viewSize(), 1300, 1060));
  EXPECT_EQ(CRect(0, 0, 1300, 1060), frame()->getViewSize());
  EXPECT_EQ(2.0, frame()->getZoom());
  EXPECT_EQ(1300, window->currentWidth());
  closeEditor();

  // Another instance of the plug-in on the same display starts at 1.
  auto other = Steinberg::owned(new TestController);
  ASSERT_EQ(kResultOk, other->initialize(nullptr));
  auto otherView = Steinberg::owned(other->createView(ViewType::kEditor));
  ASSERT_TRUE(otherView);
  ViewRect size {};
  otherView->getSize(&size);
  EXPECT_TRUE(sameSize(size, 650, 530));
  otherView = nullptr;
  other->terminate();
}

} // namespace
} // namespace ZembrelTest
