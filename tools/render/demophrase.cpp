// SPDX-License-Identifier: GPL-3.0-or-later
#include "demophrase.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace Zembrel {
namespace Render {

namespace {

constexpr uint32_t ticksPerQuarter = 480;

struct Note {
  double startBeat;
  double lengthBeats;
  uint8_t pitch;
  uint8_t velocity;
};

uint64_t ticksAt(double beats) { return uint64_t(beats * ticksPerQuarter + 0.5); }

void addNote(Score& score, const Note& note)
{
  ScoreEvent on;
  on.tick = ticksAt(note.startBeat);
  on.kind = ScoreEvent::Kind::noteOn;
  on.data1 = note.pitch;
  on.data2 = note.velocity;
  ScoreEvent off = on;
  off.tick = ticksAt(note.startBeat + note.lengthBeats);
  off.kind = ScoreEvent::Kind::noteOff;
  off.data2 = 64;
  score.events.push_back(on);
  score.events.push_back(off);
}

void addChord(Score& score, double startBeat, double lengthBeats, std::initializer_list<uint8_t> pitches)
{
  for (uint8_t pitch : pitches) addNote(score, {startBeat, lengthBeats, pitch, 76});
}

} // namespace

Score demoPhrase()
{
  Score score;
  score.timeBase.metrical = true;
  score.timeBase.ticksPerQuarter = ticksPerQuarter;
  score.tempoMap.push_back({0, 500000});
  score.timeSignatures.push_back({0, 4, 4});

  constexpr double bars = 5;
  constexpr double end = bars * 4;

  // A2, held from the first beat to the last.
  addNote(score, {0, end, 45, 90});

  // Am, F, C, G, a half bar each twice, slightly detached; then Am held.
  const std::initializer_list<uint8_t> chords[] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  for (int bar = 0; bar < 4; ++bar) {
    addChord(score, bar * 4.0, 1.9, chords[bar]);
    addChord(score, bar * 4.0 + 2, 1.9, chords[bar]);
  }
  addChord(score, 16, 4, {57, 60, 64});

  // The melody, as (start beat, length in beats, pitch).
  const Note melody[] = {
      {0, 1, 76, 0},   {1, 1, 81, 0},     {2, 0.5, 79, 0},  {2.5, 0.5, 76, 0},  {3, 1, 72, 0},  {4, 1, 77, 0},
      {5, 0.5, 81, 0}, {5.5, 0.5, 79, 0}, {6, 1, 77, 0},    {7, 1, 72, 0},      {8, 1, 76, 0},  {9, 1, 79, 0},
      {10, 2, 84, 0},  {12, 1, 83, 0},    {13, 0.5, 79, 0}, {13.5, 0.5, 81, 0}, {14, 1, 83, 0}, {15, 1, 86, 0},
      {16, 1, 84, 0},  {17, 1, 83, 0},    {18, 2, 81, 0},
  };
  for (const Note& note : melody) {
    // Accent the first beat of each bar; play each note a little short of
    // its full length so that repeated pitches are heard as separate notes.
    const bool downbeat = int(note.startBeat * 2) % 8 == 0;
    addNote(score, {note.startBeat, note.lengthBeats * 0.9, note.pitch, uint8_t(downbeat ? 110 : 96)});
  }

  std::stable_sort(score.events.begin(), score.events.end(),
                   [](const ScoreEvent& a, const ScoreEvent& b) { return a.tick < b.tick; });
  score.endTick = ticksAt(end);
  return score;
}

} // namespace Render
} // namespace Zembrel
