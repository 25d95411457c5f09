// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {
namespace Synth {

// Hosts store these class ids in their projects: they must never change.
static const FUID processorClassId(0x797A53C0, 0x8E2B54B3, 0x4B2BAC52, 0x49700582);
static const FUID controllerClassId(0xF10DC67A, 0x76FC1649, 0x82D26449, 0x5C2071D4);

} // namespace Synth
} // namespace Steinberg
