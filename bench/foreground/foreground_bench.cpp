// The cost of one get_foreground_app with a real window in front: an application window with the
// icon sizes a browser gives (16 to 256 px), owned by another process. Prints the median and the
// 99th percentile of 200 calls; the UI asks every 700 ms.
#include "foreground/foreground_lookup.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Asks for a single item of type WINDOW, and answers None when the root window lacks the property,
// or holds it empty or with another type. Callers compare the result with their own window, so
// None simply counts as not active yet.
Window active_window(Display* display)
{
    Atom actual;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    Window window = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
            False, XA_WINDOW, &actual, &format, &count, &rest, &data)
            == Success
        && data && count)
        window = *reinterpret_cast<unsigned long*>(data);
    // Xlib may allocate a buffer even for zero items, so freeing depends on the pointer and not on
    // the count.
    if (data)
        XFree(data);
    return window;
}

}

int main(int argc, char** argv)
{
    int calls = argc > 1 ? std::atoi(argv[1]) : 200;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "foreground_bench: no X display\n");
        return 1;
    }
    pid_t owner = fork();
    if (owner == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // should the exec fail.
        _exit(127);
    }

    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0xffffff);
    XStoreName(display, window, "foreground bench");
    // Xlib reads format 32 properties as an array of long, even where long has 64 bits, so the pid
    // is widened before its address is passed.
    long pid = owner;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);
    // Each size is stored as width, height, then its pixels row by row, one after the other:
    // 89,600 pixels and 12 side values make 89,612 items. They are unsigned long for the same
    // reason as the pid.
    std::vector<unsigned long> icon;
    for (unsigned long side : { 16, 32, 48, 64, 128, 256 }) {
        icon.push_back(side);
        icon.push_back(side);
        // Full alpha with scattered but repeatable colours: pixel 1 becomes 0xff3779b1 on every
        // run.
        for (unsigned long i = 0; i < side * side; ++i)
            icon.push_back(0xff000000ul | (i * 2654435761ul & 0xffffff));
    }
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    // Mapped only after the pid and icon are set, so both are there when the window manager first
    // sees the window.
    XMapWindow(display, window);
    XSync(display, False);

    // Ask the window manager to activate it, as a taskbar does, and wait until it has.
    for (int attempt = 0; attempt < 100 && active_window(display) != window; ++attempt) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // The source indication: 2 is what EWMH assigns to pagers and other tools acting directly
        // for the user.
        event.xclient.data.l[0] = 2;
        XSendEvent(
            display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
        // With 100 attempts this gives the window manager about five seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The loop also ends when its attempts run out, and timing then would measure whatever other
    // window is in front.
    if (active_window(display) != window) {
        std::fprintf(stderr, "foreground_bench: the window manager did not activate the window\n");
        return 1;
    }

    std::vector<double> times;
    bool answered = true;
    for (int i = 0; i < calls; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto answer = mipo::get_foreground_app();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // An answer that is not an object keeps its time in the figures, but one is enough to mark
        // the output line and make the exit status 1.
        answered = answered && answer.is_object();
    }
    std::ranges::sort(times);
    // Picks from the sorted times by truncated rank, capped at the last: of 200 calls, 0.5 takes
    // index 100 and 0.99 takes index 198.
    auto at
        = [&](double share) { return times[std::min(times.size() - 1, static_cast<size_t>(share * times.size()))]; };
    std::printf("get_foreground_app, %d calls, icon sizes 16 to 256 px: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(poll every 700 ms: p99 is %.2f%% of it)%s\n",
        calls, at(0.5), at(0.99), times.back(), at(0.99) / 700 * 100, answered ? "" : " - SOME CALLS ANSWERED null");

    // The sleeping child would outlive the benchmark otherwise; waitpid then reaps it.
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    XCloseDisplay(display);
    return answered ? 0 : 1;
}
