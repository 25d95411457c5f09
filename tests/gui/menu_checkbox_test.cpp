// SPDX-License-Identifier: GPL-3.0-or-later
// Option menus and check boxes in the editor's frame: choosing, toggling,
// resetting, and their hover frames.

#include "editortesting.h"

#include "gui/checkbox.h"
#include "gui/optionmenu.h"

#include "vstgui/lib/cdatabrowser.h"
#include "vstgui/lib/cframe.h"

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

constexpr int32_t filterType = 32; // (520, 320, 620, 340), 5 items
constexpr int32_t phaseLock1 = 8;  // "Lock" at (75, 345)
const CColor editorBlue(11, 164, 241, 255);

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

class MenuAndCheckBoxTest : public EditorTest {
protected:
  OptionMenu* menuWithTag(int32_t tag) { return dynamic_cast<OptionMenu*>(controlWithTag(tag)); }
  CheckBox* boxWithTag(int32_t tag) { return dynamic_cast<CheckBox*>(controlWithTag(tag)); }

  // Opens the menu's pop-up list with a click and clicks the item, as a
  // user does; answers false when the list did not appear.
  bool choose(OptionMenu& menu, int32_t item)
  {
    click(menu.getViewSize().getCenter());
    auto list = findList(frame()->getModalView());
    if (!list) return false;
    const CRect cell = list->getCellBounds(CDataBrowser::Cell(item, 0));
    const CPoint where = list->translateToGlobal(list->getViewSize().getTopLeft()) + cell.getCenter();
    // The list fades in; until it is visible it takes no clicks.
    if (!plugFrame->pumpUntil([&] { return frame()->getViewAt(where, GetViewOptions().deep()) != nullptr; }))
      return false;
    mouseMove(where);
    mouseDown(where, buttons(MouseButton::Left));
    mouseUp(where, buttons(MouseButton::Left));
    // The list closes with a short fade; the choice arrives at its end.
    return plugFrame->pumpUntil([&] { return frame()->getModalView() == nullptr; });
  }
};

TEST_F(MenuAndCheckBoxTest, choosingAnItemSendsItsIndexOverTheLastIndex)
{
  struct Case {
    int32_t tag;
    int32_t item;
    const char* title;
    double sent;
  };
  const Case cases[] = {
      {filterType, 3, "Notch", 0.75},
      {filterType, 4, "Bypass", 1.0},
      {33, 1, "Tanh", 1.0 / 3.0},
      {5, 3, "Fixed-Slave", 1.0},
      {6, 11, "Sin", 1.0},
      {14, 2, "Order 2", 2.0 / 11.0},
      {13, 0, "Off", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    controller->setParamNormalized(c.tag, c.item == 0 ? 1.0 : 0.0);
    openEditor();
    handler->clear();
    auto menu = menuWithTag(c.tag);
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(choose(*menu, c.item));

    ASSERT_EQ(3u, handler->edits.size());
    EXPECT_EQ(beginOf(c.tag), handler->edits[0]);
    EXPECT_EQ(ParamID(c.tag), handler->edits[1].id);
    EXPECT_FLOAT_EQ(float(c.sent), float(handler->edits[1].value));
    EXPECT_EQ(endOf(c.tag), handler->edits[2]);
    EXPECT_EQ(handler->edits[1].value, controller->getParamNormalized(c.tag));
    EXPECT_EQ(std::string(c.title), menu->getCurrent()->getTitle().getString());
    closeEditor();
  }
}

TEST_F(MenuAndCheckBoxTest, closingWithTheListOpenLeavesNothingBehind)
{
  openEditor();
  click(menuWithTag(filterType)->getViewSize().getCenter());
  ASSERT_NE(nullptr, findList(frame()->getModalView()));
  closeEditor();
  EXPECT_EQ(0u, plugFrame->eventHandlerCount());
  EXPECT_EQ(0u, plugFrame->timerCount());
  // The window of the closed editor is gone: the next one is the only one.
  openEditor();
  EXPECT_NE(0u, plugFrame->eventHandlerCount()) << "the new editor lives on the new run loop";
}

TEST_F(MenuAndCheckBoxTest, aClickTogglesTheSwitchInOneEdit)
{
  openEditor();
  handler->clear();
  auto box = boxWithTag(phaseLock1);
  ASSERT_NE(nullptr, box);
  const CPoint onBox = box->getViewSize().getCenter();
  click(onBox);
  click(onBox);
  EXPECT_EQ((std::vector<Edit> {beginOf(phaseLock1), performOf(phaseLock1, 1.0), endOf(phaseLock1), beginOf(phaseLock1),
                                performOf(phaseLock1, 0.0), endOf(phaseLock1)}),
            handler->edits);
  EXPECT_EQ(0.0, controller->getParamNormalized(phaseLock1));
}

TEST_F(MenuAndCheckBoxTest, ctrlClickResetsToTheParametersOwnDefault)
{
  // Every control resets on Ctrl + click; a switch must land on its default
  // (off), not half-way, and a menu on its default item.
  controller->setParamNormalized(phaseLock1, 1.0);
  controller->setParamNormalized(6, 1.0);          // PTR order "Sin"; default "Order 7"
  controller->setParamNormalized(filterType, 0.5); // "BP"; default "LP"
  openEditor();
  handler->clear();
  const Modifiers ctrl(ModifierKey::Control);
  click(boxWithTag(phaseLock1)->getViewSize().getCenter(), buttons(MouseButton::Left), ctrl);
  click(menuWithTag(6)->getViewSize().getCenter(), buttons(MouseButton::Left), ctrl);
  click(menuWithTag(filterType)->getViewSize().getCenter(), buttons(MouseButton::Left), ctrl);
  EXPECT_EQ((std::vector<Edit> {beginOf(phaseLock1), performOf(phaseLock1, 0.0), endOf(phaseLock1), beginOf(6),
                                performOf(6, double(7.f / 11.f)), endOf(6), beginOf(filterType),
                                performOf(filterType, 0.0), endOf(filterType)}),
            handler->edits);
  EXPECT_EQ(std::string("Order 7"), menuWithTag(6)->getCurrent()->getTitle().getString());
  EXPECT_EQ(nullptr, frame()->getModalView()) << "a reset opens no list";
}

TEST_F(MenuAndCheckBoxTest, aMenusFrameWidensAndTurnsBlueUnderTheMouse)
{
  openEditor();
  auto menu = menuWithTag(filterType);
  const CPoint inside = menu->getViewSize().getCenter();
  const CPoint outside(570, 345); // between the two filter menus
  for (int round = 0; round < 3; ++round) {
    mouseMove(inside);
    EXPECT_EQ(2.0, menu->getFrameWidth());
    EXPECT_EQ(editorBlue, menu->getFrameColor());
    mouseMove(outside);
    EXPECT_EQ(1.0, menu->getFrameWidth());
    EXPECT_EQ(kBlackCColor, menu->getFrameColor());
  }
  // A new highlight width shows from the next entry on.
  mouseMove(inside);
  menu->setHighlightFrameWidth(3.f);
  EXPECT_EQ(2.0, menu->getFrameWidth());
  mouseMove(outside);
  mouseMove(inside);
  EXPECT_EQ(3.0, menu->getFrameWidth());

  // A cancelled gesture leaves the normal frame.
  MouseCancelEvent cancel;
  menu->dispatchEvent(cancel);
  EXPECT_EQ(1.0, menu->getFrameWidth());
  EXPECT_EQ(kBlackCColor, menu->getFrameColor());
}

TEST_F(MenuAndCheckBoxTest, aCheckBoxsFrameWidensUnderTheMouseAndKeepsItsColour)
{
  openEditor();
  auto box = boxWithTag(phaseLock1);
  mouseMove(box->getViewSize().getCenter());
  EXPECT_EQ(2.0, box->getFrameWidth());
  EXPECT_EQ(kBlackCColor, box->getBoxFrameColor());
  mouseMove(CPoint(200, 500));
  EXPECT_EQ(1.0, box->getFrameWidth());
}

TEST_F(MenuAndCheckBoxTest, aCancelledClickOnACheckBoxIsUndoneAndUnhighlighted)
{
  openEditor();
  auto box = boxWithTag(phaseLock1);
  const CPoint onBox = box->getViewSize().getCenter();
  mouseMove(onBox);
  handler->clear();
  mouseDown(onBox, buttons(MouseButton::Left));
  MouseCancelEvent cancel;
  frame()->dispatchEvent(cancel);
  EXPECT_EQ(1.0, box->getFrameWidth());
  EXPECT_EQ(0.f, box->getValueNormalized());
  mouseUp(onBox, buttons(MouseButton::Left));
  EXPECT_EQ(0.f, box->getValueNormalized()) << "the release after a cancel toggles nothing";
  // The edit that the press began has ended, and nothing was performed.
  EXPECT_EQ((std::vector<Edit> {beginOf(phaseLock1), endOf(phaseLock1)}), handler->edits);
}

} // namespace
} // namespace ZembrelTest
