// Drags files onto a window the way a file manager does (the XDND protocol, as the drag
// source), so the shell's native drop handling can be tested without a desktop.
//   zarnu_test_xdnd WINDOW_ID ROOT_X ROOT_Y drop|leave PATH...
// Exits 0 when the target accepted the drag and, for "drop", reported a finished drop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

}  // namespace

int main(int argc, char** argv) {
  // Needs at least one path after the mode.
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s WINDOW_ID ROOT_X ROOT_Y drop|leave PATH...\n", argv[0]);
    return 2;
  }
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Display* d = display.get();
  // Base 0 accepts both hex such as "0x1a00003" and decimal window ids.
  const Window target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const long x = std::atol(argv[2]);
  const long y = std::atol(argv[3]);
  const bool drop = std::strcmp(argv[4], "drop") == 0;
  std::string uri_list;
  // Each URI ends in CRLF, the line ending text/uri-list uses.
  for (int i = 5; i < argc; ++i) uri_list += file_uri(argv[i]) + "\r\n";

  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  const Atom xdnd_selection = atom("XdndSelection");
  const Atom xdnd_enter = atom("XdndEnter");
  const Atom xdnd_position = atom("XdndPosition");
  const Atom xdnd_status = atom("XdndStatus");
  const Atom xdnd_leave = atom("XdndLeave");
  const Atom xdnd_drop = atom("XdndDrop");
  const Atom xdnd_finished = atom("XdndFinished");
  const Atom copy = atom("XdndActionCopy");
  const Atom uri_list_type = atom("text/uri-list");

  // A 1x1 window that is never mapped identifies the drag source in every message and owns the
  // selection.
  Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The target fetches the file list from XdndSelection, which this window now owns.
  XSetSelectionOwner(d, xdnd_selection, source, CurrentTime);

  auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
  };

  // Serves the file list to the target and waits for the reply of `want`.
  auto wait_for = [&](Atom want, long& answer) {
    // Gives up after 20 s, so a silent target cannot hang the test.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        // Selection requests are answered while waiting, because the target asks for the list
        // before it replies.
        if (event.type == SelectionRequest) {
          const XSelectionRequestEvent& request = event.xselectionrequest;
          XEvent reply{};
          reply.xselection.type = SelectionNotify;
          reply.xselection.requestor = request.requestor;
          reply.xselection.selection = request.selection;
          reply.xselection.target = request.target;
          reply.xselection.time = request.time;
          // Any target other than text/uri-list is refused with property None.
          reply.xselection.property = None;
          if (request.target == uri_list_type) {
            XChangeProperty(d, request.requestor, request.property, uri_list_type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
            reply.xselection.property = request.property;
          }
          XSendEvent(d, request.requestor, False, NoEventMask, &reply);
          XFlush(d);
        } else if (event.type == ClientMessage && event.xclient.message_type == want) {
          // For XdndStatus and XdndFinished, bit 0 of data.l[1] tells whether the target accepted.
          answer = event.xclient.data.l[1];
          return true;
        }
      }
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(ConnectionNumber(d), &readable);
      timeval wait{0, 50000};
      // Sleeps up to 50 ms until the X connection has data, instead of spinning.
      select(ConnectionNumber(d) + 1, &readable, nullptr, nullptr, &wait);
    }
    return false;
  };

  long answer = 0;
  // The high byte of l1 holds protocol version 5; bit 0 stays clear because the one type fits in
  // l2.
  send(xdnd_enter, 5L << 24, static_cast<long>(uri_list_type), 0, 0);
  // Two moves: the first lets the target fetch the list, the second is an ordinary move.
  for (int move = 0; move < 2; ++move) {
    // x goes in the high 16 bits and y in the low ones; the second move is one pixel right, so it
    // is a real move.
    send(xdnd_position, 0, ((x + move) << 16) | y, CurrentTime, static_cast<long>(copy));
    if (!wait_for(xdnd_status, answer) || !(answer & 1)) {
      std::fprintf(stderr, "the target did not accept the drag\n");
      return 1;
    }
  }
  if (!drop) {
    // "leave" tests a drag that is accepted but never dropped.
    send(xdnd_leave, 0, 0, 0, 0);
    XSync(d, False);
    return 0;
  }
  send(xdnd_drop, 0, CurrentTime, 0, 0);
  // The drop counts only when XdndFinished reports success in bit 0.
  if (!wait_for(xdnd_finished, answer) || !(answer & 1)) {
    std::fprintf(stderr, "the target did not finish the drop\n");
    return 1;
  }
  return 0;
}
