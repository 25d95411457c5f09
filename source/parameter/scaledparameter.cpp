// SPDX-License-Identifier: GPL-3.0-or-later
#include "scaledparameter.h"

#include "valuetext.h"

#include "pluginterfaces/base/ustring.h"

#include <string>

namespace Steinberg {
namespace Vst {

namespace {

// UTF-16 text of a host to UTF-8, and back; the value texts need no more
// than the basic plane.
std::string utf8(const TChar* text)
{
  std::string out;
  // A null text gives an empty string, the same as a text without characters.
  for (; text && *text; ++text) {
    const char16_t c = static_cast<char16_t>(*text);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      // The minus sign U+2212 takes this branch and becomes e2 88 92, the bytes typedValue looks
      // for when it reads a number.
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

void assignUtf16(const std::string& text, String128 out)
{
  size_t n = 0;
  // One unit stays free for the terminator, so at most 127 units are written and a longer text is
  // cut.
  for (size_t i = 0; i < text.size() && n + 1 < 128;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Stays for a byte that starts no complete one- to three-byte sequence. Such bytes are skipped
    // singly, so a four-byte character turns into four question marks.
    char16_t u = '?';
    if (c < 0x80) {
      u = c;
      i += 1;
    } else if ((c & 0xe0) == 0xc0 && i + 1 < text.size()) {
      u = static_cast<char16_t>(((c & 0x1f) << 6) | (text[i + 1] & 0x3f));
      i += 2;
    } else if ((c & 0xf0) == 0xe0 && i + 2 < text.size()) {
      u = static_cast<char16_t>(((c & 0x0f) << 12) | ((text[i + 1] & 0x3f) << 6) | (text[i + 2] & 0x3f));
      i += 3;
    } else {
      i += 1;
    }
    out[n++] = static_cast<TChar>(u);
  }
  out[n] = 0;
}

// Parameters with a scale have no short title; for the others a row
// without one uses its title.
const TChar* shortTitleOf(const Synth::ParameterRow& row)
{
  if (row.shortTitle) return reinterpret_cast<const TChar*>(row.shortTitle);
  return Synth::throughScale(
      row.scale, [](const auto&) -> const TChar* { return nullptr; },
      [&] { return reinterpret_cast<const TChar*>(row.title); });
}

// Writes normalized only on success; a null or refused text leaves the caller's value as it was.
bool readTyped(const Synth::ParameterRow& row, const TChar* text, ParamValue& normalized)
{
  if (!text) return false;
  const std::optional<double> value = Synth::typedValue(row, utf8(text));
  if (!value) return false;
  normalized = *value;
  return true;
}

} // namespace

// The row is kept by reference and must outlive the parameter. The units argument is null because
// toString already puts the unit into the text.
ScaledParameter::ScaledParameter(const Synth::ParameterRow& row, ParamValue defaultNormalized, int32 flags)
  : Parameter(reinterpret_cast<const TChar*>(row.title), static_cast<ParamID>(row.id), nullptr, defaultNormalized,
              row.stepCount(), flags, kRootUnitId, shortTitleOf(row))
  , row(row)
{}

void ScaledParameter::toString(ParamValue normalized, String128 text) const
{
  assignUtf16(Synth::valueText(row, normalized), text);
}

bool ScaledParameter::fromString(const TChar* text, ParamValue& normalized) const
{
  return readTyped(row, text, normalized);
}

ItemListParameter::ItemListParameter(const Synth::ParameterRow& row, ParamValue defaultNormalized, int32 flags)
  : StringListParameter(reinterpret_cast<const TChar*>(row.title), static_cast<ParamID>(row.id), nullptr, flags,
                        kRootUnitId, shortTitleOf(row))
  , row(row)
{
  // Items go in by table order, so a list index equals the index typedValue finds for the same
  // name. Each append also raises the step count, which ends at one less than the number of items.
  for (int32 i = 0; i < row.items.count; ++i) {
    String128 name {};
    assignUtf16(row.items[i], name);
    appendString(name);
  }
  // The base constructor takes no default, so the default and the current value are both set here.
  info.defaultNormalizedValue = defaultNormalized;
  setNormalized(defaultNormalized);
}

bool ItemListParameter::fromString(const TChar* text, ParamValue& normalized) const
{
  return readTyped(row, text, normalized);
}

} // namespace Vst
} // namespace Steinberg
