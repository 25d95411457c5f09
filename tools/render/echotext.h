#pragma once

#include <cstddef>
#include <string>

namespace Zembrel {
namespace Render {

// The most characters of a title, value or line that a message repeats
// back to the user.
constexpr size_t echoedCharacters = 80;

// text as a message repeats it: whole up to echoedCharacters characters
// (UTF-8 characters; a byte that belongs to none counts as one), else its
// first echoedCharacters followed by "…", never cut inside a character.
// A message stays short whatever a file held.
std::string echoText(const std::string& text);

} // namespace Render
} // namespace Zembrel
