// SPDX-License-Identifier: GPL-3.0-or-later
#include "editortesting.h"

#include "parameter/parameterblock.h"
#include "parameter/parameterconversion.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/coffscreencontext.h"

#include <cstring>
#include <string>

namespace ZembrelTest {

using namespace VSTGUI;

// Supplies what the in-process editor tests share: a controller with one parameter per field of
// the parameter block, a renderer that turns a view into an Image, and a fixture that hosts the
// editor in an X window. SetUp() builds controller, handler and window; a test then calls
// openEditor(), or createEditor() and attachEditor() when it has something to do in between. Mouse
// helpers dispatch events straight into the frame, so they need an attached editor. TearDown()
// takes everything apart in the opposite direction, editor first.
std::u16string TestController::titleOf(int32_t id)
{
  std::u16string title = u"Parameter ";
  for (char digit : std::to_string(id)) title += static_cast<char16_t>(digit);
  return title;
}

tresult PLUGIN_API TestController::initialize(FUnknown* context)
{
  const tresult result = EditController::initialize(context);
  if (result != kResultOk) return result;
  const Synth::ParameterBlock defaults;
  Synth::forEachField(defaults, [&](int32_t id, const auto&) {
    // A toggle is registered with one step, which in VST 3 means two states; zero steps would make
    // it continuous.
    const int32 steps = Synth::isToggle(id) ? 1 : Synth::stepCount(id);
    parameters.addParameter(titleOf(id).c_str(), nullptr, steps, Synth::normalizedValue(defaults, id),
                            ParameterInfo::kCanAutomate, id);
  });
  return kResultOk;
}

tresult PLUGIN_API TestController::setParamNormalized(ParamID id, ParamValue value)
{
  // Counts each call before the base class judges the id, so calls with an unknown id count as
  // well.
  ++setParamCalls;
  return EditController::setParamNormalized(id, value);
}

// The new view starts with one reference that belongs to the caller, hence Steinberg::owned in
// createEditor(). A null or different name yields no view.
IPlugView* PLUGIN_API TestController::createView(FIDString name)
{
  if (name && std::strcmp(name, ViewType::kEditor) == 0) return new PlugEditor(this, editorScale);
  return nullptr;
}

// Stepped parameters get a value that lies on one of their steps, such as 10/11 for item 10 of 0
// to 11. The default branch differs for each tag: 28 gives 0.48 and 53 gives 0.73. Tags that share
// a case share their value.
double distinctValue(int32_t tag)
{
  switch (tag) {
    case 5:
    case 13:
    case 33: return 2.0 / 3.0;
    case 6:
    case 14: return 10.0 / 11.0;
    case 32: return 3.0 / 4.0;
    case 8:
    case 15:
    case 17:
    case 31: return 1.0;
    default: return 0.01 * tag + 0.2;
  }
}

MouseEventButtonState buttons(MouseButton button) { return MouseEventButtonState(button); }

MouseEventButtonState buttons(std::initializer_list<MouseButton> pressed)
{
  MouseEventButtonState state;
  for (auto button : pressed) state.add(button);
  return state;
}

// The view is drawn at its own position, not moved to the origin: one whose left edge is 20 starts
// at pixel column 20, so width and height must reach past its far edges. An empty Image is
// returned when the context or the pixel access cannot be made.
Image render(CView& view, int width, int height)
{
  auto context = COffscreenContext::create(CPoint(width, height));
  if (!context) return {};
  context->beginDraw();
  context->setFillColor(kWhiteCColor);
  context->drawRect(CRect(0, 0, width, height), kDrawFilled);
  view.drawRect(context, view.getViewSize());
  // Drawing has to be finished before the bitmap's pixels are read below.
  context->endDraw();

  Image image(width, height);
  auto pixels = VSTGUI::owned(CBitmapPixelAccess::create(context->getBitmap(), false));
  if (!pixels) return {};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels->setPosition(x, y);
      CColor c;
      pixels->getColor(c);
      image.set(x, y, {c.red, c.green, c.blue});
    }
  }
  return image;
}

void EditorTest::SetUp()
{
  controller = Steinberg::owned(new TestController);
  ASSERT_EQ(kResultOk, controller->initialize(nullptr));
  handler = Steinberg::owned(new RecordingComponentHandler(true));
  controller->setComponentHandler(handler);
  window = std::make_unique<TestWindow>(650, 530);
  ASSERT_TRUE(window->isOpen()) << "no X server on $DISPLAY";
}

void EditorTest::TearDown()
{
  closeEditor();
  window.reset();
  if (controller) {
    controller->setComponentHandler(nullptr);
    controller->terminate();
  }
}

void EditorTest::openEditor()
{
  createEditor();
  // A failed ASSERT in createEditor() leaves only that function, so the view is tested again here.
  if (view) attachEditor();
}

void EditorTest::createEditor()
{
  view = Steinberg::owned(controller->createView(ViewType::kEditor));
  ASSERT_TRUE(view);
}

void EditorTest::attachEditor()
{
  plugFrame = Steinberg::owned(new TestPlugFrame);
  // The host's window takes the size the editor asks for.
  plugFrame->onResize = [this](const ViewRect& size) { window->resize(size.getWidth(), size.getHeight()); };
  // Frame and resize callback are in place before attached(), because the editor finds the host's
  // run loop through the frame and may ask for its size while attaching.
  ASSERT_EQ(kResultOk, view->setFrame(plugFrame));
  ASSERT_EQ(kResultOk, view->attached(window->parentHandle(), kPlatformTypeX11EmbedWindowID));
  ASSERT_NE(nullptr, frame());
  EXPECT_EQ(1, window->embedClients());
}

void EditorTest::closeEditor()
{
  if (!view) return;
  // A view that was created but never attached has no frame, and removed() is skipped for it.
  // Clearing `view` at the end makes a second call, such as the one from TearDown(), do nothing.
  if (frame()) view->removed();
  view->setFrame(nullptr);
  view = nullptr;
}

CFrame* EditorTest::frame() const
{
  auto editor = dynamic_cast<PlugEditor*>(view.get());
  return editor ? editor->getFrame() : nullptr;
}

std::vector<CView*> EditorTest::children() const
{
  std::vector<CView*> result;
  if (auto f = frame()) {
    for (uint32_t i = 0; i < f->getNbViews(); ++i) result.push_back(f->getView(i));
  }
  return result;
}

// Goes on after a match so that a duplicate tag is reported. Both checks are EXPECTs: the test
// continues, and the caller gets null if nothing matched.
CControl* EditorTest::controlWithTag(int32_t tag) const
{
  CControl* found = nullptr;
  for (auto child : children()) {
    auto control = dynamic_cast<CControl*>(child);
    if (control && control->getTag() == tag) {
      EXPECT_EQ(nullptr, found) << "two controls with tag " << tag;
      found = control;
    }
  }
  EXPECT_NE(nullptr, found) << "no control with tag " << tag;
  return found;
}

void EditorTest::mouseMove(CPoint where, MouseEventButtonState pressed, Modifiers modifiers)
{
  MouseMoveEvent event(where, pressed);
  event.modifiers = modifiers;
  frame()->dispatchEvent(event);
}

void EditorTest::mouseDown(CPoint where, MouseEventButtonState pressed, Modifiers modifiers)
{
  MouseDownEvent event(where, pressed);
  event.modifiers = modifiers;
  event.clickCount = 1;
  frame()->dispatchEvent(event);
}

void EditorTest::mouseUp(CPoint where, MouseEventButtonState released, Modifiers modifiers)
{
  MouseUpEvent event(where, released);
  event.modifiers = modifiers;
  frame()->dispatchEvent(event);
}

void EditorTest::click(CPoint where, MouseEventButtonState pressed, Modifiers modifiers)
{
  // The move comes first, with no button pressed, so that the pointer is already over the target
  // when the button goes down.
  mouseMove(where, {}, modifiers);
  mouseDown(where, pressed, modifiers);
  mouseUp(where, pressed, modifiers);
}

} // namespace ZembrelTest
