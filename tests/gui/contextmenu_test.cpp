// SPDX-License-Identifier: GPL-3.0-or-later
// A right click on a parameter's control asks the host for that parameter's
// context menu, and nothing else does.

#include "editortesting.h"

#include "gui/creditview.h"
#include "gui/optionmenu.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/ctextlabel.h"

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

// These tests drive right clicks through an open editor and read from the recording component
// handler which menus the host was asked for. The fixture inherits window, controller and handler
// from EditorTest and adds a right-click shorthand and a filter over the frame's controls. Each
// test opens the editor first, because clicks are dispatched into its frame. Requests and popups
// pile up in the handler until clear() is called, so a test that counts per click has to empty it
// in between.
const MouseEventButtonState right = buttons(MouseButton::Right);

class ContextMenuTest : public EditorTest {
protected:
  void rightClick(CPoint where, Modifiers modifiers = {}) { click(where, right, modifiers); }

  // Looks at the frame's direct children and skips views that are not controls, so the tag
  // predicate runs on CControl objects alone.
  std::vector<CControl*> controlsWhere(const std::function<bool(int32_t tag)>& wanted)
  {
    std::vector<CControl*> found;
    for (auto view : children()) {
      auto control = dynamic_cast<CControl*>(view);
      if (control && wanted(control->getTag())) found.push_back(control);
    }
    return found;
  }
};

TEST_F(ContextMenuTest, everyParameterControlAsksForItsParametersMenuAtTheClick)
{
  openEditor();
  const auto parameterControls = controlsWhere([](int32_t tag) { return tag >= 1 && tag <= 53; });
  // The count keeps the loop honest: a filter that matched too few controls would otherwise let
  // the test pass without clicking them.
  ASSERT_EQ(53u, parameterControls.size());
  for (auto control : parameterControls) {
    SCOPED_TRACE(::testing::Message() << "tag " << control->getTag());
    handler->clear();
    const float before = control->getValueNormalized();
    // The fractions tell truncation from rounding. For a knob centred on (305, 340) the click
    // lands on (305.75, 340.5), and the popup must report 305 and 340; rounding x would give 306.
    const CPoint where = control->getViewSize().getCenter() + CPoint(0.75, 0.5);
    rightClick(where);

    ASSERT_EQ(1u, handler->menuRequests.size());
    EXPECT_TRUE(handler->menuRequests[0].withParameter);
    EXPECT_EQ(ParamID(control->getTag()), handler->menuRequests[0].id);
    EXPECT_EQ(view.get(), handler->menuRequests[0].view);
    ASSERT_EQ(1u, handler->popups.size());
    // Frame coordinates, truncated toward zero.
    EXPECT_EQ(UCoord(where.x), handler->popups[0].x);
    EXPECT_EQ(UCoord(where.y), handler->popups[0].y);
    EXPECT_EQ(0, handler->menusAlive) << "the editor releases the host's menu";

    // The control under the mouse does not see the click.
    EXPECT_TRUE(handler->edits.empty());
    EXPECT_EQ(before, control->getValueNormalized());
    EXPECT_EQ(nullptr, frame()->getModalView()) << "no option menu list opened";
  }
}

TEST_F(ContextMenuTest, modifierKeysDoNotMatterButASecondButtonDoes)
{
  openEditor();
  const CPoint cut(305, 340);
  rightClick(cut, Modifiers(ModifierKey::Shift));
  rightClick(cut, Modifiers(ModifierKey::Control));
  EXPECT_EQ(2u, handler->menuRequests.size());

  handler->clear();
  // The first two states contain Right together with another button, so a check that merely looked
  // for Right among the pressed buttons would be caught here.
  click(cut, buttons({MouseButton::Left, MouseButton::Right}));
  click(cut, buttons({MouseButton::Middle, MouseButton::Right}));
  click(cut, buttons(MouseButton::Middle));
  EXPECT_TRUE(handler->menuRequests.empty());
}

TEST_F(ContextMenuTest, captionsLabelsAndTheSplashLabelHaveNoMenu)
{
  openEditor();
  const auto others = controlsWhere([](int32_t tag) { return tag < 1; });
  ASSERT_EQ(6u + 43u + 1u, others.size());
  for (auto control : others) {
    SCOPED_TRACE(::testing::Message() << "tag " << control->getTag() << " at " << control->getViewSize().left << ", "
                                      << control->getViewSize().top);
    // No clear() is needed in this loop, since the list has to stay empty from the first click to
    // the last.
    rightClick(control->getViewSize().getCenter());
    EXPECT_TRUE(handler->menuRequests.empty());
    EXPECT_EQ(nullptr, frame()->getModalView()) << "a right click does not open the credit view";
  }
  EXPECT_TRUE(handler->edits.empty());
}

TEST_F(ContextMenuTest, theOpenCreditViewHasNoMenuAndStaysOpen)
{
  openEditor();
  click(CPoint(520, 490)); // the splash label
  ASSERT_NE(nullptr, dynamic_cast<CreditView*>(frame()->getModalView()));
  rightClick(CPoint(305, 340)); // over the "Cut" knob, under the credit view
  EXPECT_TRUE(handler->menuRequests.empty());
  EXPECT_NE(nullptr, dynamic_cast<CreditView*>(frame()->getModalView()));
}

TEST_F(ContextMenuTest, withoutTheHostsMenuTheRightClickIsTheControls)
{
  struct Case {
    const char* name;
    bool offersContextMenu;
    bool givesMenus;
    size_t requests;
  };
  const Case cases[] = {
      {"no component handler at all", false, false, 0},
      {"a handler without IComponentHandler3", false, true, 0},
      {"a host that answers with no menu", true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = Steinberg::owned(new RecordingComponentHandler(c.offersContextMenu));
    host->givesMenus = c.givesMenus;
    // In the first case the controller gets no handler, so the zero counts on `host` hold by
    // themselves; the modal view checked below carries the proof. The handler is exchanged before
    // openEditor(), so each editor starts out with the host of its case.
    controller->setComponentHandler(std::string(c.name) == "no component handler at all" ? nullptr : host.get());
    openEditor();
    auto menu = dynamic_cast<OptionMenu*>(controlWithTag(32));
    rightClick(menu->getViewSize().getCenter());
    EXPECT_EQ(c.requests, host->menuRequests.size());
    EXPECT_TRUE(host->popups.empty());
    // The option menu opens its own list on a right click.
    EXPECT_NE(nullptr, frame()->getModalView());
    // Closes this round's editor, with its open list, before openEditor() overwrites `view` in the
    // next round.
    closeEditor();
  }
}

} // namespace
} // namespace ZembrelTest
