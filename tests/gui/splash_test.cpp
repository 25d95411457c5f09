// SPDX-License-Identifier: GPL-3.0-or-later
// The splash label opens the credit view and the credit view closes again,
// without a word to the controller.

#include "editortesting.h"

#include "gui/creditview.h"
#include "gui/parametertag.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cframe.h"

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

const CPoint onSplash(520, 490);  // splash label (415, 470, 625, 510)
const CPoint onCredits(100, 300); // inside the credit view (20, 20, 630, 510)

class SplashTest : public EditorTest {
protected:
  CreditView* openCredits() const { return dynamic_cast<CreditView*>(frame()->getModalView()); }
  SplashLabel* splash() const
  {
    for (auto view : children()) {
      if (auto label = dynamic_cast<SplashLabel*>(view)) return label;
    }
    return nullptr;
  }
};

TEST_F(SplashTest, aLeftClickOpensTheCreditViewAndAClickOnItClosesIt)
{
  openEditor();
  handler->clear();
  click(onSplash);
  auto credits = openCredits();
  ASSERT_NE(nullptr, credits);
  EXPECT_EQ(CRect(20, 20, 630, 510), credits->getViewSize());
  EXPECT_EQ(Steinberg::Vst::noParameterTag, credits->getTag());
  EXPECT_EQ(frame(), credits->getParentView()) << "shown in the frame, on top of everything";
  EXPECT_EQ(104u, children().size());

  click(onCredits);
  EXPECT_EQ(nullptr, frame()->getModalView());
  EXPECT_EQ(103u, children().size()) << "the credit view leaves the frame";

  // And again: the label can be opened any number of times.
  click(onSplash);
  EXPECT_NE(nullptr, openCredits());
  click(onCredits);
  EXPECT_EQ(nullptr, frame()->getModalView());

  EXPECT_TRUE(handler->edits.empty());
  EXPECT_TRUE(handler->menuRequests.empty());
}

TEST_F(SplashTest, modifiersDoNotMatterToEitherClick)
{
  const Modifiers withKeys[] = {Modifiers(ModifierKey::Shift), Modifiers(ModifierKey::Control),
                                Modifiers(ModifierKey::Alt)};
  openEditor();
  handler->clear();
  for (const auto& keys : withKeys) {
    click(onSplash, buttons(MouseButton::Left), keys);
    EXPECT_NE(nullptr, openCredits());
    click(onCredits, buttons(MouseButton::Left), keys);
    EXPECT_EQ(nullptr, frame()->getModalView());
  }
  // Ctrl + click is a reset to the default for controls; these two are not
  // parameters and send nothing.
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(SplashTest, onlyTheLeftButtonOpensOrCloses)
{
  openEditor();
  click(onSplash, buttons(MouseButton::Right));
  click(onSplash, buttons(MouseButton::Middle));
  EXPECT_EQ(nullptr, frame()->getModalView());

  click(onSplash);
  ASSERT_NE(nullptr, openCredits());
  click(onCredits, buttons(MouseButton::Right));
  click(onCredits, buttons(MouseButton::Middle));
  click(onCredits, buttons({MouseButton::Left, MouseButton::Right}));
  EXPECT_NE(nullptr, openCredits());
}

TEST_F(SplashTest, theControlsUnderTheOpenCreditViewGetNoClicks)
{
  openEditor();
  click(onSplash);
  handler->clear();
  // Over the "Cut" knob: the click closes the credit view and goes no further.
  mouseDown(CPoint(305, 340), buttons(MouseButton::Left));
  mouseMove(CPoint(305, 300), buttons(MouseButton::Left));
  mouseUp(CPoint(305, 300), buttons(MouseButton::Left));
  EXPECT_EQ(nullptr, frame()->getModalView());
  EXPECT_TRUE(handler->edits.empty());
  EXPECT_EQ(1.0f, controlWithTag(27)->getValueNormalized());
}

TEST_F(SplashTest, theLabelFollowsTheMouse)
{
  openEditor();
  EXPECT_FALSE(splash()->isHovered());
  mouseMove(onSplash);
  EXPECT_TRUE(splash()->isHovered());
  mouseMove(CPoint(400, 490));
  EXPECT_FALSE(splash()->isHovered());
  mouseMove(onSplash);
  MouseCancelEvent cancel;
  splash()->dispatchEvent(cancel);
  EXPECT_FALSE(splash()->isHovered());
}

} // namespace
} // namespace ZembrelTest
