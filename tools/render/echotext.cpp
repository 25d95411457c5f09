// SPDX-License-Identifier: GPL-3.0-or-later
#include "echotext.h"

#include <cstdint>
#include <cstdio>

namespace Zembrel {
namespace Render {

namespace {

bool continues(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xbf)
{
  return byte >= low && byte <= high;
}

// The length of the valid UTF-8 character at text[at], 0 where none starts
// there (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF or a sequence cut short). Sets codePoint.
size_t characterLength(const std::string& text, size_t at, uint32_t& codePoint)
{
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf && continues(byte(1))) {
    codePoint = (lead & 0x1fu) << 6 | (byte(1) & 0x3fu);
    return 2;
  }
  if (lead >= 0xe0 && lead <= 0xef) {
    const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
    if (!continues(byte(1), low, high) || !continues(byte(2))) return 0;
    codePoint = (lead & 0x0fu) << 12 | (byte(1) & 0x3fu) << 6 | (byte(2) & 0x3fu);
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
    if (!continues(byte(1), low, high) || !continues(byte(2)) || !continues(byte(3))) return 0;
    codePoint = (lead & 0x07u) << 18 | (byte(1) & 0x3fu) << 12 | (byte(2) & 0x3fu) << 6 | (byte(3) & 0x3fu);
    return 4;
  }
  return 0;
}

// Characters a terminal acts on rather than shows: controls, and those that
// break a line or change the direction of what follows.
bool needsEscape(uint32_t c)
{
  return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || c == 0x2028
         || c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::string escapeOf(uint32_t c)
{
  char text[16];
  if (c < 0x80)
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
  else
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(c));
  return text;
}

// printableText of at most `limit` characters, then "…" if any are left.
std::string printable(const std::string& text, size_t limit)
{
  std::string shown;
  size_t characters = 0;
  for (size_t at = 0; at < text.size();) {
    if (characters == limit) return shown + "\u2026";
    ++characters;
    uint32_t codePoint = 0;
    const size_t length = characterLength(text, at, codePoint);
    if (length == 0) {
      shown += '?';
      ++at;
    } else {
      if (needsEscape(codePoint))
        shown += escapeOf(codePoint);
      else
        shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

} // namespace

std::string printableText(const std::string& text) { return printable(text, SIZE_MAX); }

std::string echoText(const std::string& text) { return printable(text, echoedCharacters); }

} // namespace Render
} // namespace Zembrel
