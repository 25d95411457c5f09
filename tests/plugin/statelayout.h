// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state stream as a host sees it: 54 little-endian fields without header
// or padding, in the parameter block's member order. Written down here on
// its own, so the tests do not trust the plug-in's idea of the format.

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ZembrelTest {

enum class Encoding { toggle, index, normalized };

struct StateField {
  int32_t id;
  Encoding encoding;
  double defaultValue; // off/on as 0/1, an index, or the normalized value
};

constexpr std::array<StateField, 54> stateFields {{
    {0, Encoding::toggle, 0},
    {1, Encoding::normalized, 1.0},
    {2, Encoding::normalized, 0.5},
    {3, Encoding::normalized, 0.5},
    {4, Encoding::normalized, 0.0625},
    {5, Encoding::index, 0},
    {6, Encoding::index, 7},
    {7, Encoding::normalized, 0.0},
    {8, Encoding::toggle, 0},
    {9, Encoding::normalized, 1.0},
    {10, Encoding::normalized, 0.5},
    {11, Encoding::normalized, 0.5},
    {12, Encoding::normalized, 0.0625},
    {13, Encoding::index, 0},
    {14, Encoding::index, 7},
    {16, Encoding::normalized, 0.0},
    {17, Encoding::toggle, 0},
    {15, Encoding::toggle, 0},
    {18, Encoding::normalized, 0.0},
    {19, Encoding::normalized, 0.0},
    {20, Encoding::normalized, 0.0},
    {21, Encoding::normalized, 0.5},
    {22, Encoding::normalized, 0.05},
    {23, Encoding::normalized, 0.5},
    {24, Encoding::normalized, 0.5},
    {25, Encoding::normalized, 0.1},
    {26, Encoding::normalized, 0.0},
    {27, Encoding::normalized, 1.0},
    {28, Encoding::normalized, 0.5},
    {29, Encoding::normalized, 0.0},
    {30, Encoding::normalized, 0.3},
    {31, Encoding::toggle, 0},
    {32, Encoding::index, 0},
    {33, Encoding::index, 0},
    {34, Encoding::normalized, 0.0},
    {35, Encoding::normalized, 0.5},
    {36, Encoding::normalized, 0.0},
    {37, Encoding::normalized, 0.5},
    {38, Encoding::normalized, 0.5},
    {39, Encoding::normalized, 0.0},
    {40, Encoding::normalized, 0.5},
    {41, Encoding::normalized, 0.5},
    {42, Encoding::normalized, 0.0},
    {43, Encoding::normalized, 0.5},
    {44, Encoding::normalized, 0.0},
    {45, Encoding::normalized, 0.0},
    {46, Encoding::normalized, 0.0},
    {47, Encoding::normalized, 0.0},
    {48, Encoding::normalized, 0.5},
    {49, Encoding::normalized, 0.01},
    {50, Encoding::normalized, 0.0},
    {51, Encoding::normalized, 0.0},
    {52, Encoding::normalized, 0.0},
    {53, Encoding::normalized, 0.0},
}};

constexpr size_t stateSize = 378;

inline size_t widthOf(Encoding e)
{
  switch (e) {
    case Encoding::toggle: return 2;
    case Encoding::index: return 4;
    case Encoding::normalized: return 8;
  }
  return 0;
}

// Position of the field in stream order (0 to 53) that carries parameter id.
inline size_t fieldNumberOf(int32_t id)
{
  for (size_t k = 0; k < stateFields.size(); ++k)
    if (stateFields[k].id == id) return k;
  throw std::out_of_range("no state field for this parameter id");
}

inline size_t offsetOfField(size_t fieldNumber)
{
  size_t offset = 0;
  for (size_t k = 0; k < fieldNumber; ++k) offset += widthOf(stateFields[k].encoding);
  return offset;
}

// Reads and writes fields of a state image by parameter id. The host is
// little-endian (x86-64), so the bytes are copied as they are.
class StateImage {
public:
  StateImage() : bytes(stateSize, 0) {}
  explicit StateImage(std::vector<uint8_t> b) : bytes(std::move(b)) {}

  static StateImage defaults()
  {
    StateImage image;
    for (const auto& f : stateFields) image.set(f.id, f.defaultValue);
    return image;
  }

  // The field's value as a double: 0/1 or the raw integer for toggles, the
  // index, or the normalized value.
  double get(int32_t id) const
  {
    const size_t k = fieldNumberOf(id);
    const uint8_t* p = bytes.data() + offsetOfField(k);
    switch (stateFields[k].encoding) {
      case Encoding::toggle: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case Encoding::index: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      case Encoding::normalized: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
      }
    }
    return 0;
  }

  void set(int32_t id, double value)
  {
    const size_t k = fieldNumberOf(id);
    uint8_t* p = bytes.data() + offsetOfField(k);
    switch (stateFields[k].encoding) {
      case Encoding::toggle: {
        const auto v = static_cast<int16_t>(value);
        std::memcpy(p, &v, 2);
        break;
      }
      case Encoding::index: {
        const auto v = static_cast<int32_t>(value);
        std::memcpy(p, &v, 4);
        break;
      }
      case Encoding::normalized: std::memcpy(p, &value, 8); break;
    }
  }

  std::vector<uint8_t> bytes;
};

} // namespace ZembrelTest
