// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's own answers: MIDI mapping, views, initialization.

#include "testhost.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <string>

namespace ZembrelTest {
namespace {

// Asks the edit controller what a host would ask it: which parameter a MIDI controller plays,
// which views it can open, and how it behaves when initialized or terminated. The tests work on a
// Controller helper that is already initialized, except the termination test, which creates its
// own instance from the factory so that it can run both ends of the life cycle itself. The mapping
// tests go through IMidiMapping and preset the id they pass in, to see whether a call wrote to it.
TEST(MidiMapping, EachControllerHasItsParameterOnEveryBusAndChannel)
{
  Controller controller;
  FUnknownPtr<IMidiMapping> mapping(&controller.edit());
  ASSERT_TRUE(mapping);
  const struct {
    CtrlNumber cc;
    ParamID id;
  } assignments[] = {{kCtrlVolume, 54}, {kCtrlExpression, 55}, {kPitchBend, 56}, {kCtrlSustainOnOff, 57}};
  for (int32 bus : {0, 1, 7}) {
    for (int16 channel : {0, 9, 15}) {
      for (const auto& a : assignments) {
        SCOPED_TRACE("bus " + std::to_string(bus) + ", channel " + std::to_string(channel) + ", controller "
                     + std::to_string(a.cc));
        // Not an id in the table, so an answer of kResultOk that never writes the id fails the
        // comparison.
        ParamID id = 12345;
        EXPECT_EQ(mapping->getMidiControllerAssignment(bus, channel, a.cc, id), kResultOk);
        EXPECT_EQ(id, a.id);
      }
    }
  }
}

// The numbers include the neighbours of the mapped ones (6 and 8 around volume 7, 10 and 12 around
// expression 11, 63 and 65 around sustain 64), so a range check that is off by one shows up here.
TEST(MidiMapping, OtherControllersAreNotMapped)
{
  Controller controller;
  FUnknownPtr<IMidiMapping> mapping(&controller.edit());
  ASSERT_TRUE(mapping);
  // The modulation wheel (1) among them: nothing of the sound waits for it.
  for (CtrlNumber cc :
       {CtrlNumber(0), CtrlNumber(1), CtrlNumber(6), CtrlNumber(8), CtrlNumber(10), CtrlNumber(12), CtrlNumber(63),
        CtrlNumber(65), CtrlNumber(127), CtrlNumber(kAfterTouch), CtrlNumber(kCtrlProgramChange), CtrlNumber(-1)}) {
    SCOPED_TRACE(cc);
    ParamID id = 12345;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, cc, id), kResultFalse);
    // A refusal must leave the caller's id as it was.
    EXPECT_EQ(id, 12345u);
  }
}

TEST(Views, OnlyTheEditorViewIsOffered)
{
  Controller controller;
  // Near misses of "editor": another case, one letter more, one letter less. They catch a
  // comparison that ignores case or stops at a prefix.
  for (const char* name : {"Editor", "editor2", "edito", "", "view"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(controller.edit().createView(name), nullptr);
  }
  EXPECT_EQ(controller.edit().createView(nullptr), nullptr);

  IPlugView* editor = controller.edit().createView(ViewType::kEditor);
#ifdef ZEMBREL_HAS_EDITOR
  ASSERT_NE(editor, nullptr);
  // Each request makes a view of its own, owned by the caller.
  IPlugView* second = controller.edit().createView("editor");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, editor);
  second->release();
  editor->release();
#else
  EXPECT_EQ(editor, nullptr);
#endif
}

TEST(ControllerLifecycle, ASecondInitializeAddsNothing)
{
  Controller controller;
  // The helper has initialized this controller before, so this call is the second. It must report
  // success and still leave 58 parameters, not 116.
  EXPECT_EQ(controller.edit().initialize(&hostApplication()), kResultOk);
  EXPECT_EQ(controller.edit().getParameterCount(), 58);
}

TEST(ControllerLifecycle, TerminateRemovesTheParameters)
{
  auto edit = zembrelFactory().createInstance<IEditController>(controllerClass().ID());
  ASSERT_TRUE(edit);
  ASSERT_EQ(edit->initialize(&hostApplication()), kResultOk);
  EXPECT_EQ(edit->getParameterCount(), 58);
  EXPECT_EQ(edit->terminate(), kResultOk);
  EXPECT_EQ(edit->getParameterCount(), 0);
}

TEST(ControllerLifecycle, TheSecondControllerInterfaceIsTheBaseClasses)
{
  Controller controller;
  FUnknownPtr<IEditController2> edit2(&controller.edit());
  ASSERT_TRUE(edit2);
  EXPECT_EQ(edit2->setKnobMode(kLinearMode), kResultTrue);
  // False means the host really wants the help opened and is not just checking for it;
  // kResultFalse answers that there is none.
  EXPECT_EQ(edit2->openHelp(false), kResultFalse);
  EXPECT_EQ(edit2->openAboutBox(false), kResultFalse);
}

} // namespace
} // namespace ZembrelTest
