// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace Steinberg {
namespace Vst {

// Hands the cairo device of VSTGUI's X connection to VSTGUI's X11 run loop,
// which finishes it before it closes the connection when the last editor
// window goes. VSTGUI never hands it over itself: cairo then keeps the dead
// connection in its cache, and when a later connection gets the same address
// cairo aborts the process on the first drawing. Call after the frame's
// window exists; calling it again for the same connection does nothing.
void finishCairoDeviceWithConnection();

} // namespace Vst
} // namespace Steinberg
