// SPDX-License-Identifier: GPL-3.0-or-later
// Attaching the editor to a host window, and refusing hosts that cannot
// carry it.

#include "editortesting.h"

#include "vstgui/lib/cframe.h"

namespace ZembrelTest {
namespace {

struct UnfitHost {
  const char* name;
  bool givesPlugFrame;
  bool plugFrameOffersRunLoop;
  bool givesParent;
  FIDString platformType;
};

bool is650x530(const ViewRect& r) { return r.left == 0 && r.top == 0 && r.right == 650 && r.bottom == 530; }

const UnfitHost unfitHosts[] = {
    {"no plug frame", false, false, true, kPlatformTypeX11EmbedWindowID},
    {"plug frame without run loop", true, false, true, kPlatformTypeX11EmbedWindowID},
    {"no parent window", true, true, false, kPlatformTypeX11EmbedWindowID},
    {"foreign platform type", true, true, true, kPlatformTypeHWND},
    {"no platform type", true, true, true, nullptr},
};

TEST_F(EditorTest, refusesUnfitHostsWithNothingBuiltAndOpensLaterInAFitOne)
{
  for (const auto& host : unfitHosts) {
    SCOPED_TRACE(host.name);
    view = Steinberg::owned(controller->createView(ViewType::kEditor));
    ASSERT_TRUE(view);
    auto unfitFrame = Steinberg::owned(new TestPlugFrame(host.plugFrameOffersRunLoop));
    if (host.givesPlugFrame) view->setFrame(unfitFrame);

    void* parent = host.givesParent ? window->parentHandle() : nullptr;
    EXPECT_EQ(kResultFalse, view->attached(parent, host.platformType));
    EXPECT_EQ(nullptr, frame());
    EXPECT_EQ(0u, unfitFrame->eventHandlerCount());
    EXPECT_EQ(0u, unfitFrame->timerCount());

    // The same view opens once the host provides what it needs.
    auto fitFrame = Steinberg::owned(new TestPlugFrame);
    view->setFrame(fitFrame);
    EXPECT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
    EXPECT_NE(nullptr, frame());
    EXPECT_EQ(1u, fitFrame->eventHandlerCount()) << "the X connection";
    EXPECT_LE(1u, fitFrame->timerCount()) << "the idle timer";
    closeEditor();
  }
}

TEST_F(EditorTest, removingTheViewLeavesNothingOnTheHostsRunLoop)
{
  openEditor();
  EXPECT_EQ(kResultOk, view->removed());
  EXPECT_EQ(nullptr, frame());
  EXPECT_EQ(0u, plugFrame->eventHandlerCount());
  EXPECT_EQ(0u, plugFrame->timerCount());
}

TEST_F(EditorTest, reportsAFixedSizeBeforeAndAfterOpening)
{
  view = Steinberg::owned(controller->createView(ViewType::kEditor));
  ViewRect size;
  ASSERT_EQ(kResultOk, view->getSize(&size));
  EXPECT_TRUE(is650x530(size));
  EXPECT_EQ(kResultFalse, view->canResize());

  openEditor();
  ASSERT_EQ(kResultOk, view->getSize(&size));
  EXPECT_TRUE(is650x530(size));
  EXPECT_EQ(650, frame()->getWidth());
  EXPECT_EQ(530, frame()->getHeight());
}

TEST_F(EditorTest, aSecondOpenOrAttachBuildsNothingMore)
{
  openEditor();
  const auto before = children();
  auto* firstFrame = frame();

  auto editor = dynamic_cast<PlugEditor*>(view.get());
  EXPECT_FALSE(editor->open(window->parentHandle(), VSTGUI::PlatformType::kX11EmbedWindowID));
  EXPECT_EQ(kResultFalse, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));

  EXPECT_EQ(firstFrame, frame());
  EXPECT_EQ(before, children());
}

TEST_F(EditorTest, appearsInTheHostWindowThroughTheHostsRunLoop)
{
  openEditor();
  // The editor draws when the host's run loop delivers the X server's
  // expose events and fires the redraw timer.
  const bool drawn = plugFrame->pumpUntil([&] {
    const Image shown = window->grab();
    // The 2-pixel frame of the "Osc1" caption at (10, 10).
    return !shown.empty() && shown.at(10, 20) == black && shown.at(11, 20) == black && shown.at(12, 20) == white;
  });
  EXPECT_TRUE(drawn);
}

TEST_F(EditorTest, opensAndClosesAgainAndAgainInOneProcess)
{
  // Each close of the last editor window ends VSTGUI's X connection and the
  // next open makes a new one, often at the same address.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    window = std::make_unique<TestWindow>(650, 530);
    openEditor();
    EXPECT_TRUE(plugFrame->pumpUntil([&] { return window->grab().at(10, 20) == black; }));
    closeEditor();
  }
}

} // namespace
} // namespace ZembrelTest
