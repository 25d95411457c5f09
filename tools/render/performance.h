// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "score.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zembrel {
namespace Render {

// Controller numbers for the two channel messages that are not control
// changes, as the VST 3 MIDI mapping numbers them.
constexpr int16_t channelPressureController = 128;
constexpr int16_t pitchBendController = 129;

// An event as the host delivers it to the plug-in, at an absolute sample.
struct HostEvent {
  enum class Kind : uint8_t { noteOn, noteOff, controller };

  int64_t sample = 0;
  Kind kind = Kind::noteOn;
  int16_t channel = 0;
  int16_t pitch = 0;      // notes: MIDI note number
  float velocity = 0.0f;  // notes: 0..1
  int32_t noteId = 0;     // notes: pairs each note-off with its note-on
  int16_t controller = 0; // controller: 0..127, or one of the two above
  double value = 0.0;     // controller: normalized 0..1
};

struct Performance {
  std::vector<HostEvent> events; // sorted by sample
  // First sample after the music: the end of the last track, and never
  // before the last event. The release tail is rendered from here on.
  int64_t endSample = 0;
  size_t noteCount = 0;
};

// Schedules a score at a sample rate in Hz. Every note gets its own note id,
// so that overlapping notes of one pitch stay apart; a note-off releases the
// oldest sounding note of its channel and pitch, and one without a sounding
// note is dropped. Controllers 120 (all sound off) and 123 (all notes off)
// also release every note of their channel, and notes still sounding at the
// end of the music are released there.
Performance schedulePerformance(const Score& score, double sampleRate);

} // namespace Render
} // namespace Zembrel
