#pragma once

#include "score.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zembrel {
namespace Render {

// A Standard MIDI File that cannot be used. The message is one line that
// names the problem and, where it helps, the track and byte offset.
class MidiFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Parses a Standard MIDI File of format 0 or 1 (running status, tempo map,
// note-on with velocity 0 as note-off). Throws MidiFileError.
Score parseMidiFile(const std::vector<uint8_t>& bytes);

// Reads and parses the file at path. Throws MidiFileError, also when the
// file cannot be read.
Score readMidiFile(const std::string& path);

} // namespace Render
} // namespace Zembrel
