// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vstgui/lib/events.h"

namespace Steinberg {
namespace Vst {

// A control whose mouse-down always reaches its own onMouseDownEvent.
// CControl takes a left click with Ctrl as "reset to the default value"
// before the view sees it, inside a beginEdit/endEdit for the control's tag,
// which the editor would pass on to the host as a parameter edit. The
// splash label and the credit view are no parameters: for them a click is a
// click, whatever the modifiers.
template <typename ControlBase> class PlainClick : public ControlBase {
public:
  using ControlBase::ControlBase;

  void dispatchEvent(VSTGUI::Event& event) override
  {
    if (event.type == VSTGUI::EventType::MouseDown) {
      this->onMouseDownEvent(VSTGUI::castMouseDownEvent(event));
      return;
    }
    ControlBase::dispatchEvent(event);
  }
};

} // namespace Vst
} // namespace Steinberg
