// x_input.cpp - real key presses and clicks on an X display, for the window's end-to-end tests:
// they travel the way a user's do (X server, GTK, the web view), where a WebDriver session's
// are handed to the page directly and never come back to the window.
//
//   x_input click X Y        a left click at root-window coordinates X, Y
//   x_input key KEYS         each of KEYS in turn, e.g. "ctrl+f" or "Escape" (X keysym names)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct CloseDisplay {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, CloseDisplay>;

constexpr auto kSettle = std::chrono::milliseconds(30);

int usage() {
  std::fputs("usage: x_input click X Y | x_input key KEYS...\n", stderr);
  return 2;
}

void settle(Display* display) {
  XSync(display, False);
  std::this_thread::sleep_for(kSettle);
}

bool parse_coordinate(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

/// Presses the modifiers and the last key of "ctrl+shift+f", then lets go in reverse order.
bool press_chord(Display* display, std::string_view chord) {
  std::vector<KeyCode> codes;
  while (!chord.empty()) {
    const auto plus = chord.find('+');
    const std::string part(chord.substr(0, plus == std::string_view::npos ? chord.size() : plus));
    chord = plus == std::string_view::npos ? std::string_view() : chord.substr(plus + 1);
    KeySym sym = NoSymbol;
    if (part == "ctrl") {
      sym = XK_Control_L;
    } else if (part == "shift") {
      sym = XK_Shift_L;
    } else if (part == "alt") {
      sym = XK_Alt_L;
    } else {
      sym = XStringToKeysym(part.c_str());
    }
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::fprintf(stderr, "x_input: no key for \"%s\"\n", part.c_str());
      return false;
    }
    codes.push_back(code);
  }
  for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  settle(display);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
  settle(display);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) {
    std::fputs("x_input: cannot open the display\n", stderr);
    return 1;
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor) == False) {
    std::fputs("x_input: the display has no XTEST extension\n", stderr);
    return 1;
  }
  const std::string_view command = argv[1];
  if (command == "click") {
    int x = 0;
    int y = 0;
    if (argc != 4 || !parse_coordinate(argv[2], x) || !parse_coordinate(argv[3], y)) return usage();
    XTestFakeMotionEvent(display.get(), -1, x, y, CurrentTime);
    settle(display.get());
    XTestFakeButtonEvent(display.get(), 1, True, CurrentTime);
    settle(display.get());
    XTestFakeButtonEvent(display.get(), 1, False, CurrentTime);
    settle(display.get());
    return 0;
  }
  if (command == "key") {
    for (int i = 2; i < argc; ++i) {
      if (!press_chord(display.get(), argv[i])) return 1;
    }
    return 0;
  }
  return usage();
}
