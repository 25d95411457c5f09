// SPDX-License-Identifier: GPL-3.0-or-later
#include "performance.h"

#include "timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace Zembrel {
namespace Render {

namespace {

// Turns a score's events, placed in ticks, into host events at absolute samples. takePerformance
// walks the score from the front, converts each tick through the Timeline and pops each event once
// it is handled, while NoteTracker hands out note ids and remembers which still sound. The output
// follows the score's order, so it is sorted by sample only when the score's events are in tick
// order. schedulePerformance runs the same steps on a copy, which leaves the caller's score whole.
constexpr uint8_t allSoundOff = 120;
constexpr uint8_t allNotesOff = 123;

// Keeps one queue of ids for each channel and pitch, oldest first: if ids 4 and 7 overlap on one
// pitch, the first note-off gets 4 and the next 7. Ids count up from 0, which leaves -1 free to
// mean none.
class NoteTracker {
public:
  int32_t start(uint8_t channel, uint8_t pitch)
  {
    const int32_t id = nextId++;
    sounding[key(channel, pitch)].push_back(id);
    return id;
  }

  // The id of the oldest sounding note of this channel and pitch, removed;
  // -1 when none sounds.
  int32_t stop(uint8_t channel, uint8_t pitch)
  {
    std::deque<int32_t>& ids = sounding[key(channel, pitch)];
    if (ids.empty()) return -1;
    const int32_t id = ids.front();
    ids.pop_front();
    return id;
  }

  // Releases and forgets the notes of one channel, or of all sixteen when channelOrAll is
  // negative. release must not call start or stop, which could change the queue being walked.
  template <typename Release> void stopAll(int channelOrAll, Release release)
  {
    for (int channel = 0; channel < 16; ++channel) {
      if (channelOrAll >= 0 && channel != channelOrAll) continue;
      for (int pitch = 0; pitch < 128; ++pitch) {
        std::deque<int32_t>& ids = sounding[key(channel, pitch)];
        for (int32_t id : ids) release(uint8_t(channel), uint8_t(pitch), id);
        ids.clear();
      }
    }
  }

private:
  // The index is not checked, so channel must be below 16 and pitch below 128: channel 1, pitch 60
  // gives 188, and the largest is 2047.
  static size_t key(int channel, int pitch) { return size_t(channel) * 128 + size_t(pitch); }

  std::array<std::deque<int32_t>, 16 * 128> sounding;
  int32_t nextId = 0;
};

HostEvent noteEvent(HostEvent::Kind kind, int64_t sample, uint8_t channel, uint8_t pitch, uint8_t velocity,
                    int32_t noteId)
{
  HostEvent event;
  event.sample = sample;
  event.kind = kind;
  event.channel = channel;
  // Pitch 60 at velocity 100 packs to 60 * 128 + 100 = 7780; the masks keep either value from
  // spilling into the other.
  event.data = uint16_t((pitch & 0x7f) << 7 | (velocity & 0x7f));
  event.noteId = noteId;
  return event;
}

// value: 0..127, or a bend's 0..16383.
HostEvent controllerEvent(int64_t sample, uint8_t channel, int16_t controller, uint16_t value)
{
  HostEvent event;
  event.sample = sample;
  event.kind = HostEvent::Kind::controller;
  event.channel = channel;
  event.noteId = controller;
  event.data = value;
  return event;
}

} // namespace

Performance schedulePerformance(const Score& score, double sampleRate)
{
  Score copy = score;
  return takePerformance(copy, sampleRate);
}

Performance takePerformance(Score& score, double sampleRate)
{
  const Timeline timeline(score);
  auto sampleAt = [&](uint64_t tick) { return int64_t(std::llround(timeline.secondsAt(tick) * sampleRate)); };

  Performance performance;
  NoteTracker notes;
  std::deque<HostEvent>& out = performance.events;
  // The end of the music, known before the events are given up.
  performance.endSample = sampleAt(score.endTick);
  if (!score.events.empty())
    performance.endSample = std::max(performance.endSample, sampleAt(score.events.back().tick));
  for (; !score.events.empty(); score.events.pop_front()) {
    const ScoreEvent& event = score.events.front();
    const int64_t sample = sampleAt(event.tick);
    auto release = [&](uint8_t channel, uint8_t pitch, int32_t id) {
      out.push_back(noteEvent(HostEvent::Kind::noteOff, sample, channel, pitch, 0, id));
    };
    switch (event.kind) {
      case ScoreEvent::Kind::noteOn:
        out.push_back(noteEvent(HostEvent::Kind::noteOn, sample, event.channel, event.data1, event.data2,
                                notes.start(event.channel, event.data1)));
        ++performance.noteCount;
        break;
      case ScoreEvent::Kind::noteOff: {
        const int32_t id = notes.stop(event.channel, event.data1);
        if (id >= 0)
          out.push_back(noteEvent(HostEvent::Kind::noteOff, sample, event.channel, event.data1, event.data2, id));
        break;
      }
      case ScoreEvent::Kind::controlChange:
        out.push_back(controllerEvent(sample, event.channel, event.data1, event.data2));
        // The controller goes out first, then the note-offs at the same sample. A later note-off
        // for one of these notes finds an empty queue and is dropped.
        if (event.data1 == allSoundOff || event.data1 == allNotesOff) notes.stopAll(event.channel, release);
        break;
      case ScoreEvent::Kind::channelPressure:
        out.push_back(controllerEvent(sample, event.channel, channelPressureController, event.data1));
        break;
      case ScoreEvent::Kind::pitchBend:
        out.push_back(controllerEvent(sample, event.channel, pitchBendController, event.bend));
        break;
    }
  }

  // endSample is not before the last event, so note-offs appended here keep the order.
  const int64_t end = performance.endSample;
  notes.stopAll(-1, [&](uint8_t channel, uint8_t pitch, int32_t id) {
    out.push_back(noteEvent(HostEvent::Kind::noteOff, end, channel, pitch, 0, id));
  });
  return performance;
}

} // namespace Render
} // namespace Zembrel
