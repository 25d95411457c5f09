/*
 * Shortens text for messages by counting UTF-8 characters in one pass and cutting in front of the
 * character that exceeds the limit.
 */
#include "echotext.h"

namespace Zembrel {
namespace Render {

namespace {

bool continuesCharacter(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// How many bytes continue a character that starts with byte.
int continuingBytesAfter(unsigned char byte)
{
  if ((byte & 0xe0) == 0xc0) return 1;
  if ((byte & 0xf0) == 0xe0) return 2;
  if ((byte & 0xf8) == 0xf0) return 3;
  return 0;
}

} // namespace

std::string echoText(const std::string& text)
{
  size_t characters = 0;
  int stillToContinue = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    // A continuation byte joins the current character only while its lead byte still expects one:
    // e2 82 ac counts once, a stray 82 counts by itself.
    if (stillToContinue > 0 && continuesCharacter(byte)) {
      --stillToContinue;
      continue;
    }
    if (characters == echoedCharacters) return text.substr(0, at) + "\u2026";
    ++characters;
    stillToContinue = continuingBytesAfter(byte);
  }
  return text;
}

} // namespace Render
} // namespace Zembrel
