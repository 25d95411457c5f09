// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's layout as the frame holds it: every control with its class,
// rectangle, tag, text and default, in creation (and so drawing) order.

#include "editortesting.h"
#include "layouttable.h"

#include "gui/checkbox.h"
#include "gui/knob.h"
#include "gui/optionmenu.h"
#include "gui/parametertag.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/platform/iplatformfont.h"

#include <set>
#include <string>

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

CRect rectOf(const Box& b) { return CRect(b.left, b.top, b.right, b.bottom); }

::testing::AssertionResult sameRect(const CRect& expected, const CRect& actual)
{
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected (" << expected.left << ", " << expected.top << ", "
                                       << expected.right << ", " << expected.bottom << "), got (" << actual.left << ", "
                                       << actual.top << ", " << actual.right << ", " << actual.bottom << ")";
}

// The assertion on null leaves only this helper, and the caller goes on with its next check. The
// caller's trace tells which entry a failure belongs to.
void expectEditorFont(const CFontDesc* font)
{
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(std::string("Arial"), font->getName().getString());
  EXPECT_EQ(12.0, font->getSize());
  EXPECT_EQ(kNormalFace, font->getStyle());
}

// Walks the frame's children and the layout table side by side. Because the children are taken in
// order, a control that is created too early or too late fails just as a missing one does.
class LayoutTest : public EditorTest {
protected:
  // Checks the frame's children against the table, one entry (a knob: two
  // children) at a time; `value` gives what each control must show.
  void expectLayout(const std::function<double(int32_t)>& value)
  {
    const auto views = children();
    size_t next = 0;
    // Hands out the children one by one and gives null past the last, so that a frame with too few
    // fails an assertion instead of reading beyond the vector. The index also tells at the end how
    // many were used.
    auto take = [&]() -> CView* { return next < views.size() ? views[next++] : nullptr; };
    for (const auto& entry : editorLayout()) {
      // An entry may have no text, and streaming a null char pointer must be avoided.
      SCOPED_TRACE(::testing::Message() << "tag " << entry.tag << " \"" << (entry.text ? entry.text : "") << "\"");
      CView* view = take();
      ASSERT_NE(nullptr, view) << "the frame has too few children";
      switch (entry.kind) {
        case Kind::caption: {
          auto label = dynamic_cast<CTextLabel*>(view);
          ASSERT_NE(nullptr, label);
          EXPECT_TRUE(sameRect(rectOf(entry.rect), label->getViewSize()));
          EXPECT_EQ(std::string(entry.text), label->getText().getString());
          // A tag of -1 is what a view without a parameter has here; the names under the knobs are
          // held to the same.
          EXPECT_EQ(-1, label->getTag());
          EXPECT_EQ(0, label->getStyle()) << "a plain framed rectangle";
          EXPECT_EQ(2.0, label->getFrameWidth());
          EXPECT_EQ(kBlackCColor, label->getFrameColor());
          EXPECT_EQ(kBlackCColor, label->getFontColor());
          EXPECT_EQ(kWhiteCColor, label->getBackColor());
          EXPECT_EQ(CTextLabel::kTruncateNone, label->getTextTruncateMode());
          EXPECT_EQ(kCenterText, label->getHoriAlign());
          expectEditorFont(label->getFont());
          break;
        }
        case Kind::knob: {
          auto control = dynamic_cast<Knob*>(view);
          ASSERT_NE(nullptr, control);
          EXPECT_TRUE(sameRect(rectOf(entry.rect), control->getViewSize()));
          EXPECT_EQ(entry.tag, control->getTag());
          EXPECT_EQ(entry.defaultValue, control->getDefaultValue());
          // Controls keep their value as a float, so the expected double is narrowed first; a
          // value such as 0.1 would not compare equal otherwise.
          EXPECT_EQ(float(value(entry.tag)), control->getValueNormalized());
          EXPECT_EQ(0.f, control->getMin());
          EXPECT_EQ(1.f, control->getMax());

          // The second child of the same table entry. It must be taken here even though the table
          // has no row for it, or each later entry would be compared with the wrong view. A null
          // from the end of the list stays null through the cast and fails the next assertion.
          auto name = dynamic_cast<CTextLabel*>(take());
          ASSERT_NE(nullptr, name) << "a knob is followed by its label";
          EXPECT_TRUE(sameRect(rectOf(entry.label), name->getViewSize()));
          EXPECT_EQ(std::string(entry.text), name->getText().getString());
          EXPECT_EQ(-1, name->getTag());
          EXPECT_TRUE(name->getStyle() & CParamDisplay::kNoFrame);
          EXPECT_EQ(kBlackCColor, name->getFontColor());
          EXPECT_EQ(kWhiteCColor, name->getBackColor());
          EXPECT_EQ(CTextLabel::kTruncateNone, name->getTextTruncateMode());
          EXPECT_EQ(kCenterText, name->getHoriAlign());
          expectEditorFont(name->getFont());
          break;
        }
        case Kind::optionMenu: {
          auto control = dynamic_cast<OptionMenu*>(view);
          ASSERT_NE(nullptr, control);
          EXPECT_TRUE(sameRect(rectOf(entry.rect), control->getViewSize()));
          EXPECT_EQ(entry.tag, control->getTag());
          const auto& items = menuItems(entry.tag);
          // Must stop the test on a mismatch, since the loop below asks the menu for an entry at
          // each index of the table's list.
          ASSERT_EQ(int32_t(items.size()), control->getNbEntries());
          for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i], control->getEntry(int32_t(i))->getTitle().getString());
          EXPECT_TRUE(control->isCheckStyle());
          EXPECT_EQ(float(value(entry.tag)), control->getValueNormalized());
          EXPECT_EQ(kBlackCColor, control->getFontColor());
          EXPECT_EQ(kWhiteCColor, control->getBackColor());
          EXPECT_EQ(kBlackCColor, control->getFrameColor());
          EXPECT_EQ(1.0, control->getFrameWidth());
          expectEditorFont(control->getFont());
          break;
        }
        case Kind::checkBox: {
          auto control = dynamic_cast<CheckBox*>(view);
          ASSERT_NE(nullptr, control);
          const CRect size = control->getViewSize();
          // Only the corner and the height come from fixed numbers. The width depends on the font
          // that the machine supplies, so it is worked out from the measured title: a title 50
          // wide needs 20 + 5 + 50 = 75, give or take half a pixel.
          EXPECT_EQ(rectOf(entry.rect).getTopLeft(), size.getTopLeft());
          EXPECT_EQ(20.0, size.getHeight());
          // Fitted to the title: the box (as wide as high), a margin and the text.
          const CCoord titleWidth = control->getFont()->getFontPainter()->getStringWidth(
              nullptr, UTF8String(entry.text).getPlatformString(), true);
          EXPECT_NEAR(20.0 + 5.0 + titleWidth, size.getWidth(), 0.5);
          EXPECT_EQ(std::string(entry.text), control->getTitle().getString());
          EXPECT_EQ(entry.tag, control->getTag());
          EXPECT_EQ(float(value(entry.tag)), control->getValueNormalized());
          EXPECT_EQ(kBlackCColor, control->getFontColor());
          EXPECT_EQ(kBlackCColor, control->getBoxFrameColor());
          EXPECT_EQ(kWhiteCColor, control->getBoxFillColor());
          EXPECT_EQ(CColor(11, 164, 241, 255), control->getCheckMarkColor());
          EXPECT_EQ(1.0, control->getFrameWidth());
          expectEditorFont(control->getFont());
          break;
        }
        case Kind::splashLabel: {
          auto control = dynamic_cast<SplashLabel*>(view);
          ASSERT_NE(nullptr, control);
          EXPECT_TRUE(sameRect(rectOf(entry.rect), control->getViewSize()));
          // The splash label stands for no parameter, so no value is asked for it.
          EXPECT_EQ(Steinberg::Vst::noParameterTag, control->getTag());
          break;
        }
      }
      // The local variable hides the fixture's member of the same name, hence the explicit this
      // below. The cast there goes across from the plug view to the listener interface, whose
      // address inside the object can differ, so the pointers are compared as the same type.
      if (auto control = dynamic_cast<CControl*>(view); control && entry.kind != Kind::caption) {
        EXPECT_EQ(dynamic_cast<IControlListener*>(this->view.get()), control->getListener());
      }
    }
    // The counterpart of the check for too few: every child must have been used up by the table.
    EXPECT_EQ(views.size(), next) << "the frame has more children than the layout";
  }
};

TEST_F(LayoutTest, framesEveryControlInItsPlaceWithTheControllersDefaults)
{
  openEditor();
  // The expected values come from the controller, while the default stored in each knob is
  // compared with the table, so the two sources must agree for the knobs.
  expectLayout([&](int32_t tag) { return controller->getParamNormalized(tag); });
}

TEST_F(LayoutTest, countsOfEachKindAndNoControlForBypass)
{
  openEditor();
  int captions = 0, knobs = 0, labels = 0, menus = 0, boxes = 0, splashes = 0;
  for (auto view : children()) {
    // Plain text labels are looked for last. The frame style then separates the names under the
    // knobs, which have no frame, from the captions, which do.
    if (dynamic_cast<Knob*>(view))
      ++knobs;
    else if (dynamic_cast<OptionMenu*>(view))
      ++menus;
    else if (dynamic_cast<CheckBox*>(view))
      ++boxes;
    else if (dynamic_cast<SplashLabel*>(view))
      ++splashes;
    else if (auto label = dynamic_cast<CTextLabel*>(view))
      ++((label->getStyle() & CParamDisplay::kNoFrame) ? labels : captions);
    auto control = dynamic_cast<CControl*>(view);
    ASSERT_NE(nullptr, control);
    EXPECT_NE(0, control->getTag()) << "Bypass has no control";
  }
  EXPECT_EQ(6, captions);
  EXPECT_EQ(43, knobs);
  EXPECT_EQ(43, labels);
  EXPECT_EQ(6, menus);
  EXPECT_EQ(4, boxes);
  EXPECT_EQ(1, splashes);
  // 6 + 43 + 43 + 6 + 4 + 1 = 103. The 43 knobs, 6 menus and 4 check boxes make 53 controls, one
  // for each of the 54 parameters but Bypass.
  EXPECT_EQ(103u, children().size());
}

TEST_F(LayoutTest, showsTheControllersValuesAtOpeningAndFollowsThemWhileOpen)
{
  // Starts at 1 because tag 0 is Bypass, which has no control.
  for (int32_t tag = 1; tag < 54; ++tag) controller->setParamNormalized(tag, distinctValue(tag));
  openEditor();
  expectLayout(distinctValue);

  // Values that change while the editor is open (automation, a loaded
  // state) show at once...
  auto defaultOf = [&](int32_t tag) { return controller->getParameterObject(tag)->getInfo().defaultNormalizedValue; };
  for (int32_t tag = 1; tag < 54; ++tag) controller->setParamNormalized(tag, defaultOf(tag));
  // The editor has not been reopened since the values changed, so this passes only if the open
  // controls took them over.
  expectLayout(defaultOf);

  // ...and an editor opened again starts from the values set while it was
  // closed.
  ASSERT_EQ(kResultOk, view->removed());
  for (int32_t tag = 1; tag < 54; ++tag) controller->setParamNormalized(tag, distinctValue(tag));
  // The same plug view is attached a second time. The layout check asks for the children anew, so
  // it does not rely on pointers from before the removal.
  ASSERT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
  expectLayout(distinctValue);
}

TEST_F(LayoutTest, theMenusShowTheirParametersItemWithACheckMark)
{
  struct Case {
    int32_t tag;
    double value;
    const char* shown;
  };
  // The item is min(trunc(value * items), last). With twelve items 7/11 gives trunc(7.64) = 7, and
  // with five items 0.75 gives trunc(3.75) = 3, the fourth entry. At 1.0 the product equals the
  // number of items, so the limit brings it back to the last one.
  const Case cases[] = {
      {6, 7.0 / 11.0, "Order 7"}, {6, 1.0, "Sin"},     {6, 0.0, "Order 0"},
      {5, 1.0 / 3.0, "Ratio"},    {32, 0.75, "Notch"}, {33, 1.0, "ShaperB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    controller->setParamNormalized(c.tag, c.value);
    openEditor();
    auto menu = dynamic_cast<OptionMenu*>(controlWithTag(c.tag));
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(std::string(c.shown), menu->getCurrent()->getTitle().getString());

    // The pop-up list marks the current entry, and only that one.
    click(menu->getViewSize().getCenter());
    ASSERT_NE(nullptr, frame()->getModalView()) << "the pop-up list is open";
    // Compares both ways for each entry: the current one must have the mark and the others must
    // not.
    for (int32_t i = 0; i < menu->getNbEntries(); ++i)
      EXPECT_EQ(i == menu->getCurrentIndex(), menu->isCheckEntry(i)) << "entry " << i;
    // Closes the editor with the list still open, so the next case begins without a modal view.
    closeEditor();
  }
}

TEST_F(LayoutTest, everyTextControlHasAFontOfItsOwnThatGoesWithIt)
{
  openEditor();
  std::vector<SharedPointer<CFontDesc>> fonts;
  for (auto view : children()) {
    // Stays null for views that are neither of the two text classes. The 43 knobs and the splash
    // label contribute no font, which leaves 59 of the 103 children.
    CFontDesc* font = nullptr;
    if (auto box = dynamic_cast<CCheckBox*>(view))
      font = box->getFont();
    else if (auto display = dynamic_cast<CParamDisplay*>(view))
      font = display->getFont();
    if (font) fonts.emplace_back(font); // one more reference: ours
  }
  // 6 captions, 43 labels, 6 menus and 4 check boxes.
  ASSERT_EQ(59u, fonts.size());
  std::set<CFontDesc*> distinct;
  // Iterates by reference, since a copy of the shared pointer would itself count as a third
  // reference.
  for (auto& font : fonts) {
    distinct.insert(font.get());
    EXPECT_EQ(2, font->getNbReference()) << "the control's reference and ours";
  }
  // A font used by two controls would be in the list twice but in the set once.
  EXPECT_EQ(fonts.size(), distinct.size());

  closeEditor();
  // Our own references keep the fonts alive past the closing, so their counts can still be read. A
  // count of 2 here would mean that something had kept its reference.
  for (auto& font : fonts) EXPECT_EQ(1, font->getNbReference()) << "only ours is left once the editor is closed";
}

} // namespace
} // namespace ZembrelTest
