// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing the editor makes outlives it: no font, view or frame is left
// unreachable after drawing, opening and closing. LeakSanitizer looks for
// memory that nothing points to any more.

#include "editortesting.h"

#include "gui/creditview.h"
#include "gui/parametertag.h"
#include "gui/splashlabel.h"

#include "vstgui/lib/cframe.h"

#include <sanitizer/lsan_interface.h>

// The tests ask for the leak checks themselves; one more at exit would only
// repeat them. Full stacks, so that the suppressions below can see whose
// allocation a leak is.
extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0:fast_unwind_on_malloc=0"; }

// Leaks that are not the editor's: fontconfig keeps caches no pointer leads
// to, and VSTGUI's X11 frame drops the reply of the pointer query it makes
// when a modal view (credit view, pop-up list) opens.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig.so\n"
         "leak:VSTGUI::X11::Frame::getCurrentMousePosition\n";
}

namespace ZembrelTest {
namespace {

using namespace VSTGUI;

TEST(LeakCheck, drawingTheCreditViewAndTheSplashLabelLeavesNoFontBehind)
{
  auto credits =
      makeOwned<Steinberg::Vst::CreditView>(CRect(20, 20, 630, 510), nullptr, Steinberg::Vst::noParameterTag, nullptr);
  auto splash = makeOwned<Steinberg::Vst::SplashLabel>(CRect(415, 470, 625, 510), nullptr,
                                                       Steinberg::Vst::noParameterTag, nullptr);
  for (int round = 0; round < 20; ++round) {
    render(*credits);
    render(*splash);
    MouseEnterEvent enter;
    splash->dispatchEvent(enter);
    render(*splash);
    MouseExitEvent exit;
    splash->dispatchEvent(exit);
  }
  EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
}

TEST_F(EditorTest, openingUsingAndClosingTheEditorLeavesNothingBehind)
{
  for (int round = 0; round < 3; ++round) {
    openEditor();
    plugFrame->pumpUntil([&] { return window->grab().at(10, 20) == black; });
    mouseMove(CPoint(305, 340)); // hover the "Cut" knob
    click(CPoint(520, 490));     // open the credit view
    render(*frame());
    click(CPoint(100, 300)); // and close it
    click(CPoint(570, 330)); // open the filter type list and leave it open
    closeEditor();
  }
  EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
}

TEST_F(EditorTest, followingTheControllerLeavesNothingBehind)
{
  for (int round = 0; round < 3; ++round) {
    openEditor();
    mouseMove(CPoint(305, 340)); // the splash label reads out "Cut"
    for (int32_t tag = 1; tag < 54; ++tag) controller->setParamNormalized(tag, round % 2 ? 0.0 : distinctValue(tag));
    render(*frame());
    closeEditor();
  }
  EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
}

} // namespace
} // namespace ZembrelTest
