// SPDX-License-Identifier: GPL-3.0-or-later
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
// note-on with velocity 0 as note-off), also inside an RMID file's RIFF
// wrapper. What players accept from a broken writer is read as they read
// it, with one warning added to warnings for each such fault: a track chunk
// whose length runs past the end of the file, a format 0 file with more
// than one track. Throws MidiFileError.
Score parseMidiFile(const std::vector<uint8_t>& bytes, std::vector<std::string>& warnings);

// Reads and parses the file at path; the warnings name the file. Throws
// MidiFileError, also when the file cannot be read.
Score readMidiFile(const std::string& path, std::vector<std::string>& warnings);

} // namespace Render
} // namespace Zembrel
