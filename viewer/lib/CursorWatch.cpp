#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"
#include "viewer/CommandLine.h"
#include "viewer/Cursor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace {
constexpr char kWakeKey = 1;  // Ctrl+A

// Lines already read ahead into the standard input's buffer (glibc's stream fields).
bool KeyboardBuffered() { return stdin->_IO_read_ptr < stdin->_IO_read_end; }

Window FindTitled(Display* display, Window window, const std::string& prefix)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = std::string(name).rfind(prefix, 0) == 0;
        XFree(name);
        if (match) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = FindTitled(display, children[i], prefix);
    if (children) XFree(children);
    return found;
}

// Sends Ctrl+A to the program's window through a connection of the watcher's own.
bool SendWakeKey()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window window =
        FindTitled(display, DefaultRootWindow(display), "CellScope " + std::to_string(static_cast<long>(::getpid())));
    bool sent = false;
    if (window) {
        XKeyEvent event{};
        event.type = KeyPress;
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow(display);
        event.subwindow = None;
        event.time = CurrentTime;
        event.same_screen = True;
        event.state = ControlMask;
        event.keycode = XKeysymToKeycode(display, XK_a);
        sent = XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event)) != 0;
        event.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
        XFlush(display);
    }
    XCloseDisplay(display);
    return sent;
}

// Polls the standard input only; the graphics library stays on the program thread.
void Watch(std::atomic<bool>& stop)
{
    using namespace std::chrono;
    steady_clock::time_point sentAt{};
    bool sent = false;
    while (!stop.load()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        if (ready <= 0 || stop.load()) continue;
        // A wake key lost on its way is sent again after a second.
        if (!sent || steady_clock::now() - sentAt > seconds(1)) {
            sent = SendWakeKey() || sent;
            sentAt = steady_clock::now();
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}
}  // namespace

void WaitForCursorClicks(const Scene& scene)
{
    CursorState& state = TheCursor();
    // The watcher polls the standard input: a keyboard unit bound to a file is read as it is.
    if (!state.armed || scene.screenId <= 0 || !UnitPath(kKeyboardUnit).empty() || KeyboardBuffered()) return;
    Graphics& graphics = CurrentGraphics();
    graphics.Select(scene.screenId);
    std::string cursor = graphics.QueryInfo("CURSOR");
    ToUpper(cursor);
    if (Trimmed(cursor) != "YES") return;
    std::atomic<bool> stop{false};
    std::thread watcher(Watch, std::ref(stop));
    float x = state.previousX, y = state.previousY;
    while (true) {
        const CursorRead read = graphics.Cursor(x, y);
        if (!read.ok) {
            state.armed = false;
            break;
        }
        if (read.key == kWakeKey) break;
        x = read.x;
        y = read.y;
        if (read.key == 'A') CursorClick(scene, read.x, read.y);
    }
    stop = true;
    watcher.join();
}
