// SPDX-License-Identifier: GPL-3.0-or-later
#include "testwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <sstream>

namespace ZembrelTest {

namespace {

// One word for the shell whatever the text holds: in single quotes, where
// only a single quote itself needs closing, escaping and reopening.
std::string shellQuoted(const std::string& text)
{
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

} // namespace

TestWindow::TestWindow(int width, int height) : width(width), height(height)
{
  // Null means the display named by the DISPLAY variable. If it cannot be opened, display stays
  // null and the destructor returns early.
  display = XOpenDisplay(nullptr);
  if (!display) return;
  const int screen = DefaultScreen(display);
  window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                               BlackPixel(display, screen), WhitePixel(display, screen));
  XMapRaised(display, window);
  // Waits until the server has handled the requests, so the window exists before its id is used
  // over another connection.
  XSync(display, False);
}

TestWindow::~TestWindow()
{
  if (!display) return;
  if (window) XDestroyWindow(display, window);
  XCloseDisplay(display);
}

// Plays the embedder's part of the XEMBED protocol: finds the child windows, tells each that it is
// embedded and maps those that ask for it. Returns the number of children found, mapped or not,
// and 0 when there are none or the window is not open.
int TestWindow::embedClients()
{
  if (!isOpen()) return 0;
  XSync(display, False);
  Window root = 0, parent = 0;
  Window* clients = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &clients, &count)) return 0;
  const Atom xembed = XInternAtom(display, "_XEMBED", False);
  const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
  constexpr long embeddedNotify = 0;
  constexpr unsigned long mappedFlag = 1;
  for (unsigned int i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* info = nullptr;
    // A child without a usable _XEMBED_INFO keeps these zeros: it still gets the message but is
    // not mapped.
    unsigned long version = 0, flags = 0;
    if (XGetWindowProperty(display, clients[i], xembedInfo, 0, 2, False, xembedInfo, &type, &format, &items, &remaining,
                           &info)
            == Success
        && info) {
      // Xlib hands over format 32 data as an array of long, even where long has 64 bits, hence the
      // casts below.
      if (format == 32 && items == 2) {
        version = reinterpret_cast<unsigned long*>(info)[0];
        flags = reinterpret_cast<unsigned long*>(info)[1];
      }
      XFree(info);
    }
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = clients[i];
    message.xclient.message_type = xembed;
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = embeddedNotify;
    // The embedder's window goes in l[3] and the protocol version in l[4]; l[2], the detail, stays
    // zero from the initialiser.
    message.xclient.data.l[3] = long(window);
    message.xclient.data.l[4] = long(version);
    XSendEvent(display, clients[i], False, NoEventMask, &message);
    if (flags & mappedFlag) XMapWindow(display, clients[i]);
  }
  if (clients) XFree(clients);
  XSync(display, False);
  return int(count);
}

void TestWindow::resize(int newWidth, int newHeight)
{
  if (!isOpen()) return;
  XResizeWindow(display, window, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
  XSync(display, False);
  // grab() reads width and height to choose its rectangle, so they must follow the real window.
  width = newWidth;
  height = newHeight;
}

void TestWindow::movePointer(int x, int y)
{
  if (!isOpen()) return;
  // The coordinates count from the root window's corner. They match those of this window while it
  // stays at 0, 0, where it was created.
  XWarpPointer(display, None, RootWindow(display, DefaultScreen(display)), 0, 0, 0, 0, x, y);
  XSync(display, False);
}

Image TestWindow::grab() const
{
  if (!isOpen()) return {};
  XSync(display, False);
  // The server refuses a rectangle that reaches beyond the window, so the stored size must be
  // current.
  XImage* picture = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!picture) return {};
  Image result(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(picture, x, y);
      // The shifts expect eight bits a channel with red on top: pixel 0x0BA4F1 gives 11, 164, 241.
      result.set(
          x, y, {int((p & picture->red_mask) >> 16), int((p & picture->green_mask) >> 8), int(p & picture->blue_mask)});
    }
  }
  XDestroyImage(picture);
  return result;
}

bool TestWindow::saveScreenshot(const std::string& pngPath) const
{
  if (!isOpen()) return false;
  // xwd reads the window over its own connection, so requests still queued on this one must be
  // carried out first.
  XSync(display, False);
  // Without its date chunks the PNG is the same file for the same picture,
  // so a checked-in screenshot changes only when the editor does.
  std::ostringstream command;
  command << "xwd -silent -id " << window << " | convert xwd:- -strip -define png:exclude-chunks=date,time "
          << shellQuoted("png:" + pngPath);
  // The shell reports the status of the pipe's last command, so the answer is that of convert.
  return std::system(command.str().c_str()) == 0;
}

} // namespace ZembrelTest
