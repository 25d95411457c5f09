// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterstate.h"

#include "parametertable.h"

#include "base/source/fstreamer.h"

#include <type_traits>

// The state stream is the block's fields in member order, little-endian,
// without header or padding: toggles as 16-bit integers, indices as 32-bit
// integers, normalized values as 64-bit doubles (378 bytes in all).

namespace Steinberg {
namespace Synth {

namespace {

bool writeField(IBStreamer& streamer, bool value) { return streamer.writeBool(value); }
bool writeField(IBStreamer& streamer, int32_t value) { return streamer.writeInt32(value); }
bool writeField(IBStreamer& streamer, double value) { return streamer.writeDouble(value); }

// The streamer zeroes the field when the stream has fewer bytes left than the
// field needs, which is what a short stream must leave behind.
bool readField(IBStreamer& streamer, bool& value) { return streamer.readBool(value); }
bool readField(IBStreamer& streamer, int32_t& value) { return streamer.readInt32(value); }
bool readField(IBStreamer& streamer, double& value) { return streamer.readDouble(value); }

static_assert(std::is_same_v<int32_t, int32>, "the stream's index type is the block's");

} // namespace

bool writeState(const ParameterBlock& block, IBStream* stream)
{
  if (!stream) return false;
  IBStreamer streamer(stream, kLittleEndian);
  bool complete = true;
  forEachStoredField(block, [&](int32_t, const auto& field) {
    if (complete) complete = writeField(streamer, field);
  });
  return complete;
}

bool readState(ParameterBlock& block, IBStream* stream)
{
  if (!stream) return false;
  IBStreamer streamer(stream, kLittleEndian);
  bool complete = true;
  // Fields after the one that ran short keep their values.
  forEachStoredField(block, [&](int32_t, auto& field) {
    if (complete) complete = readField(streamer, field);
  });
  return complete;
}

} // namespace Synth
} // namespace Steinberg
