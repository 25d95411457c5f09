// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FlushDenormals, wherever the engine tree keeps it: beside the engine, or
// among the voice lanes in older trees, which the benchmarks are also built
// against to compare the engine before and after a change.

#if __has_include("dsp/denormalmode.h")
#include "dsp/denormalmode.h"
#else
#include "dsp/lanes/denormalmode.h"
#endif
