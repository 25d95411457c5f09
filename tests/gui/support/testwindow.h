// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image.h"

#include <cstdint>
#include <string>

struct _XDisplay;

namespace ZembrelTest {

// A top-level X window at the screen's top-left corner that a host would
// embed an editor into, on the display named by $DISPLAY.
class TestWindow {
public:
  TestWindow(int width, int height);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  bool isOpen() const { return display != nullptr && window != 0; }
  // The window id as the editor's parent (kPlatformTypeX11EmbedWindowID).
  void* parentHandle() const { return reinterpret_cast<void*>(uintptr_t(window)); }
  unsigned long id() const { return window; }

  // What an XEmbed embedder does when a client window appears in it: tell
  // the client it is embedded and map it if it asks to be mapped. Answers
  // the number of client windows found.
  int embedClients();

  // What a host does when its editor asks for another size (the window
  // keeps its top-left corner). grab() takes the new size.
  void resize(int newWidth, int newHeight);
  int currentWidth() const { return width; }
  int currentHeight() const { return height; }

  // Moves the mouse pointer to a point in the window's coordinates (which
  // are the screen's); the X server reports the move as it reports a hand's.
  void movePointer(int x, int y);

  // What the X server shows in the window, children included.
  Image grab() const;
  // Writes the window's contents as PNG (through xwd and ImageMagick).
  bool saveScreenshot(const std::string& pngPath) const;

private:
  _XDisplay* display = nullptr;
  unsigned long window = 0;
  int width;
  int height;
};

} // namespace ZembrelTest
