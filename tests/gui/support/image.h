// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace ZembrelTest {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
  bool operator!=(const Rgb& other) const { return !(*this == other); }
  // Within `tolerance` per channel: antialiasing blends edge pixels.
  bool near(const Rgb& other, int tolerance) const
  {
    return std::abs(red - other.red) <= tolerance && std::abs(green - other.green) <= tolerance
           && std::abs(blue - other.blue) <= tolerance;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
  return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

constexpr Rgb black {0, 0, 0};
constexpr Rgb white {255, 255, 255};
constexpr Rgb blue {11, 164, 241};
constexpr Rgb orange {252, 192, 79};
constexpr Rgb arcGrey {238, 238, 238};

// Pixels of a rendered picture, row by row from the top left.
class Image {
public:
  struct Point {
    int x, y;
  };

  Image() = default;
  Image(int width, int height) : w(width), h(height), pixels(size_t(width) * height, white) {}

  int width() const { return w; }
  int height() const { return h; }
  bool empty() const { return pixels.empty(); }
  Rgb at(int x, int y) const { return pixels[size_t(y) * w + x]; }
  void set(int x, int y, Rgb c) { pixels[size_t(y) * w + x] = c; }

  // How many pixels of the rectangle [left, right) x [top, bottom) are
  // within `tolerance` of the colour.
  int count(int left, int top, int right, int bottom, Rgb colour, int tolerance = 0) const
  {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y).near(colour, tolerance) ? 1 : 0;
    return n;
  }

  // How many pixels of [left, right) x [top, bottom) differ from the other
  // picture, or -1 when the two are not of one size.
  int differingFrom(const Image& other, int left, int top, int right, int bottom) const
  {
    if (other.w != w || other.h != h) return -1;
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) != other.at(x, y) ? 1 : 0;
    return n;
  }
  int differingFrom(const Image& other) const { return differingFrom(other, 0, 0, w, h); }

  // The picture `factor` times smaller: each pixel the rounded mean of a
  // factor x factor block, as a pixel's coverage averages what falls on it.
  Image scaledDown(int factor) const
  {
    Image result(w / factor, h / factor);
    const int area = factor * factor;
    for (int y = 0; y < result.h; ++y) {
      for (int x = 0; x < result.w; ++x) {
        int red = 0, green = 0, blue = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) {
            const Rgb c = at(x * factor + dx, y * factor + dy);
            red += c.red;
            green += c.green;
            blue += c.blue;
          }
        }
        result.set(x, y, {(red + area / 2) / area, (green + area / 2) / area, (blue + area / 2) / area});
      }
    }
    return result;
  }

private:
  int w = 0;
  int h = 0;
  std::vector<Rgb> pixels;
};

} // namespace ZembrelTest
