// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "score.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Zembrel {
namespace Render {

// Controller numbers for the two channel messages that are not control
// changes, as the VST 3 MIDI mapping numbers them.
constexpr int16_t channelPressureController = 128;
constexpr int16_t pitchBendController = 129;

// An event as the host delivers it to the plug-in, at an absolute sample.
// Sixteen bytes, so that a score of millions of notes fits in memory: the
// MIDI data bytes are kept as they came, and the host's values are worked
// out from them when the event is delivered.
struct HostEvent {
  enum class Kind : uint8_t { noteOn, noteOff, controller };

  int64_t sample = 0;
  int32_t noteId = 0; // notes: pairs each note-off with its note-on; controllers: the controller
  uint16_t data = 0;  // notes: pitch << 7 | velocity; controllers: the value, 0..127 or a bend's 0..16383
  Kind kind = Kind::noteOn;
  uint8_t channel = 0;

  int16_t pitch() const { return int16_t(data >> 7); }           // notes: MIDI note number
  float velocity() const { return float(data & 0x7f) / 127.0f; } // notes: 0..1
  int16_t controller() const { return int16_t(noteId); }         // 0..127, or one of the two above
  double value() const                                           // controllers: normalized 0..1
  {
    return controller() == pitchBendController ? data / 16383.0 : data / 127.0;
  }
};
static_assert(sizeof(HostEvent) == 16, "a host event takes sixteen bytes");

struct Performance {
  std::deque<HostEvent> events; // sorted by sample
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

// The same, taking the events out of the score block by block as they are
// scheduled (the score keeps its tempo map and time signatures), so that
// the two never hold a long piece twice.
Performance takePerformance(Score& score, double sampleRate);

} // namespace Render
} // namespace Zembrel
