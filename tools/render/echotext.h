// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace Zembrel {
namespace Render {

// The most characters of a title, value or line that a message repeats
// back to the user.
constexpr size_t echoedCharacters = 80;

// text as a terminal may show it: a control character (C0, DEL, C1), a
// line or paragraph separator and a bidirectional formatting character
// become a visible escape (\x1b, \u009b, \u202e), and a byte that is not
// part of valid UTF-8 becomes '?'. Everything else, any language's letters
// and symbols, stays as it is. Every message the tool prints passes through
// this, so nothing read from a file, an option or a MIDI file can move the
// cursor, clear the screen, set the terminal's title or reorder a line.
std::string printableText(const std::string& text);

// text as a message repeats it: printable as above, whole up to
// echoedCharacters characters (a byte that belongs to no character counts
// as one, an escape as one), else its first echoedCharacters followed by
// "…", never cut inside a character or an escape. A message stays short
// whatever a file held.
std::string echoText(const std::string& text);

} // namespace Render
} // namespace Zembrel
