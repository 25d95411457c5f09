// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds Standard MIDI Files byte by byte, well-formed or deliberately
// broken, for the tests.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {
namespace Testing {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& to, std::initializer_list<uint8_t> bytes) { to.insert(to.end(), bytes); }
// The two arguments must be different vectors, as insert() may not take a range from the vector it
// changes.
inline void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Writes the lowest byteCount bytes of the value, highest first, and drops those above: 480 in two
// bytes is 01 e0.
inline void appendBigEndian(Bytes& to, uint32_t value, int byteCount)
{
  for (int i = byteCount - 1; i >= 0; --i) to.push_back(uint8_t(value >> (8 * i)));
}

// Seven bits a byte, highest group first, with the top bit set on all but the last byte. 480 gives
// 60 for its low seven bits, then 83 for the remaining 3, and reversed 83 60. Zero still gives one
// byte. Values above 0x0fffffff take five bytes, one more than the MIDI file format allows.
inline Bytes variableLength(uint32_t value)
{
  Bytes reversed {uint8_t(value & 0x7f)};
  while (value >>= 7) reversed.push_back(uint8_t(0x80 | (value & 0x7f)));
  return Bytes(reversed.rbegin(), reversed.rend());
}

// The length is only written, never acted on: six bytes follow whatever it says, so another value
// makes a broken header.
inline Bytes header(uint16_t format, uint16_t tracks, uint16_t division, uint32_t length = 6)
{
  Bytes bytes {'M', 'T', 'h', 'd'};
  appendBigEndian(bytes, length, 4);
  appendBigEndian(bytes, format, 2);
  appendBigEndian(bytes, tracks, 2);
  appendBigEndian(bytes, division, 2);
  return bytes;
}

// The type is copied as it is, so a well-formed chunk needs exactly four characters; the size is
// that of the body alone.
inline Bytes chunk(const std::string& type, const Bytes& body)
{
  Bytes bytes(type.begin(), type.end());
  appendBigEndian(bytes, uint32_t(body.size()), 4);
  append(bytes, body);
  return bytes;
}

inline Bytes track(const Bytes& events) { return chunk("MTrk", events); }

// Event bodies for a track, each preceded by its delta time.
class TrackEvents {
public:
  // The delta counts ticks from the previous event, so the order of calls is the order in the
  // track. The bytes are not checked, which lets a test write broken events.
  TrackEvents& raw(uint32_t delta, std::initializer_list<uint8_t> bytes)
  {
    append(data, variableLength(delta));
    append(data, bytes);
    return *this;
  }
  TrackEvents& noteOn(uint32_t delta, uint8_t channel, uint8_t pitch, uint8_t velocity)
  {
    // The channel is 0 to 15; a higher one would spill into the bits that tell the kind of event.
    return raw(delta, {uint8_t(0x90 | channel), pitch, velocity});
  }
  TrackEvents& noteOff(uint32_t delta, uint8_t channel, uint8_t pitch)
  {
    return raw(delta, {uint8_t(0x80 | channel), pitch, 64});
  }
  TrackEvents& controlChange(uint32_t delta, uint8_t channel, uint8_t controller, uint8_t value)
  {
    return raw(delta, {uint8_t(0xb0 | channel), controller, value});
  }
  // Three bytes hold the tempo, so only the lowest 24 bits are written: 500000, which is 120 beats
  // a minute, becomes 07 a1 20.
  TrackEvents& tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
  {
    return raw(delta, {0xff, 0x51, 0x03, uint8_t(microsecondsPerQuarter >> 16), uint8_t(microsecondsPerQuarter >> 8),
                       uint8_t(microsecondsPerQuarter)});
  }
  // Belongs last in the chain, since nothing here stops further events from being added after it.
  TrackEvents& endOfTrack(uint32_t delta = 0) { return raw(delta, {0xff, 0x2f, 0x00}); }

  Bytes bytes() const { return data; }

private:
  Bytes data;
};

// The header's track count follows from the bodies. Each body brings its own end of track; none is
// added here.
inline Bytes midiFile(uint16_t format, uint16_t division, const std::vector<Bytes>& trackBodies)
{
  Bytes bytes = header(format, uint16_t(trackBodies.size()), division);
  for (const Bytes& body : trackBodies) append(bytes, track(body));
  return bytes;
}

// A note of notesFile: ticks at 480 a beat, 120 beats a minute (960 a
// second).
struct TimedNote {
  uint32_t startTick;
  // Above 0: with the sorting in notesFile, the note-off of an empty note would come before its
  // note-on.
  uint32_t lengthTicks;
  uint8_t pitch;
  uint8_t velocity;
};

// A format 0 file with the notes on channel 1; at one tick, note-offs come
// before note-ons.
inline Bytes notesFile(const std::vector<TimedNote>& notes)
{
  struct Event {
    uint32_t tick;
    bool on;
    // Points into the caller's notes, which outlive this local list.
    const TimedNote* note;
  };
  std::vector<Event> events;
  for (const TimedNote& note : notes) {
    events.push_back({note.startTick, true, &note});
    events.push_back({note.startTick + note.lengthTicks, false, &note});
  }
  // A pitch repeated without a gap thus ends before it starts again. The stable sort keeps the
  // caller's order within a chord.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on; });
  TrackEvents track;
  uint32_t now = 0;
  for (const Event& event : events) {
    if (event.on)
      track.noteOn(event.tick - now, 0, event.note->pitch, event.note->velocity);
    else
      track.noteOff(event.tick - now, 0, event.note->pitch);
    // As the events are sorted, the next tick is never below this one and the unsigned difference
    // cannot wrap.
    now = event.tick;
  }
  // No tempo is written, so the format's default of 120 beats a minute holds, and 480 ticks a beat
  // make 960 a second.
  return midiFile(0, 480, {track.endOfTrack().bytes()});
}

} // namespace Testing
} // namespace Render
} // namespace Zembrel
