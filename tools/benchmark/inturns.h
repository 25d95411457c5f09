// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Several chords timed block for block in turns, so that every one of them
// meets the machine in the same moments: on a shared or virtual machine,
// whose speed can change by half for seconds or minutes, figures timed one
// after the other differ by more than the changes worth measuring, while
// blocks in turns keep their ratios.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace Steinberg {
namespace Synth {

struct ChordInTurns {
  // Times the chord's next block, in ns; negative once the chord has ended.
  std::function<double()> timeNextBlock;
  // Another chord's index: this one is timed only while that one still
  // sounds, so that the two cover the same blocks. -1 for none.
  int follows = -1;
};

// Each chord's block times, in order, for at most `blocks` blocks; each
// block, the chords take their turns from a different one on.
inline std::vector<std::vector<double>> timeInTurns(const std::vector<ChordInTurns>& chords, size_t blocks)
{
  const size_t count = chords.size();
  std::vector<std::vector<double>> times(count);
  std::vector<bool> sounding(count, true);
  for (auto& blockTimes : times) blockTimes.reserve(blocks);
  for (size_t block = 0; block < blocks; ++block) {
    bool any = false;
    for (size_t turn = 0; turn < count; ++turn) {
      const size_t chord = (turn + block) % count;
      const int leader = chords[chord].follows;
      if (leader >= 0 && !sounding[size_t(leader)]) sounding[chord] = false;
      if (!sounding[chord]) continue;
      const double took = chords[chord].timeNextBlock();
      if (took < 0.0)
        sounding[chord] = false;
      else
        times[chord].push_back(took);
      any = true;
    }
    if (!any) break;
  }
  // A follower whose turn came before its leader's last block timed one
  // block more.
  for (size_t chord = 0; chord < count; ++chord)
    if (chords[chord].follows >= 0)
      times[chord].resize(std::min(times[chord].size(), times[size_t(chords[chord].follows)].size()));
  return times;
}

} // namespace Synth
} // namespace Steinberg
