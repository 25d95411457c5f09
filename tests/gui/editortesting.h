// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test fixture for the editor compiled into the test binary: a controller
// with the plug-in's 54 parameters, a host window on the test's X server, a
// plug frame with a run loop, and helpers that send mouse events through the
// editor's real frame.

#include "support/componenthandler.h"
#include "support/image.h"
#include "support/testplugframe.h"
#include "support/testwindow.h"

#include "gui/plugeditor.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include "vstgui/lib/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZembrelTest {

using VSTGUI::CPoint;
using VSTGUI::CRect;

// An edit controller with the parameters of the plug-in (ids, step counts and
// defaults), whose createView("editor") makes the editor. Each parameter's
// title names its id ("Parameter 27"); values show as the SDK's parameters
// show them.
class TestController : public EditController {
public:
  static std::u16string titleOf(int32_t id);

  // Counts the calls, so that a test sees whether anything calls back.
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  int setParamCalls = 0;

  tresult PLUGIN_API initialize(FUnknown* context) override;
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // Kept for all its editors, as the plug-in's controller keeps it.
  EditorScale editorScale;
};

// A value for every parameter that no control shows by default: knobs get
// one of their own, menus the last item but one, switches on.
double distinctValue(int32_t tag);

VSTGUI::MouseEventButtonState buttons(VSTGUI::MouseButton button);
VSTGUI::MouseEventButtonState buttons(std::initializer_list<VSTGUI::MouseButton> pressed);

// Renders a view (with everything it contains) as it would appear in a
// frame-sized window, without the X server.
Image render(VSTGUI::CView& view, int width = 650, int height = 530);

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // createView, setFrame and attached into the host window.
  void openEditor();
  // The two halves of openEditor, for what a host does in between.
  void createEditor();
  void attachEditor();
  void closeEditor();

  VSTGUI::CFrame* frame() const;
  std::vector<VSTGUI::CView*> children() const;
  // The frame's child that carries this tag (there must be exactly one).
  VSTGUI::CControl* controlWithTag(int32_t tag) const;

  // Mouse events as the platform hands them to the frame, in frame pixels.
  void mouseMove(CPoint where, VSTGUI::MouseEventButtonState pressed = {}, VSTGUI::Modifiers modifiers = {});
  void mouseDown(CPoint where, VSTGUI::MouseEventButtonState pressed, VSTGUI::Modifiers modifiers = {});
  void mouseUp(CPoint where, VSTGUI::MouseEventButtonState released, VSTGUI::Modifiers modifiers = {});
  void click(CPoint where, VSTGUI::MouseEventButtonState pressed = buttons(VSTGUI::MouseButton::Left),
             VSTGUI::Modifiers modifiers = {});

  IPtr<TestController> controller;
  IPtr<RecordingComponentHandler> handler;
  IPtr<TestPlugFrame> plugFrame;
  IPtr<IPlugView> view;
  std::unique_ptr<TestWindow> window;
};

} // namespace ZembrelTest
