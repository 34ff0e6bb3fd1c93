// Time from exec to the first frame with the pet drawn on screen, median of several starts, for
// one or more commands; the starts of the commands take turns, so a machine whose load changes
// during the run weighs on each alike. With two commands it also prints the ratio of the first's
// median to the second's.
// Usage: startup_bench <runs> <program> [args...] [-- <program> [args...]]...
// (on an X display with a compositor)
//
// "Drawn" means the middle of the pet's body shows pink on the composited screen; the body
// centre lies near (70, 95) of the window at the default scale, in the pet and in a still copy
// of its document alike.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::optional<Window> find_window(Display* display, pid_t pid)
{
    Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 1024, False, XA_WINDOW, &type, &format,
            &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<Window> found;
    auto* windows = reinterpret_cast<Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
        unsigned char* pid_data = nullptr;
        unsigned long n;
        if (XGetWindowProperty(
                display, windows[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &pid_data)
                == Success
            && pid_data) {
            if (n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(pid_data)) == pid)
                found = windows[i];
            XFree(pid_data);
        }
    }
    XFree(data);
    return found;
}

bool shows_pink(Display* display, Window window)
{
    int x, y;
    Window child;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 70, 95, &x, &y, &child))
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r > 200 && r > g + 40 && b > g;
}

double one_start(Display* display, std::vector<char*> const& command)
{
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execv(command[0], command.data());
        _exit(127);
    }
    double elapsed = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (auto window = find_window(display, pid); window && shows_pink(display, *window)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return elapsed;
}

double median(std::vector<double> times)
{
    std::ranges::sort(times);
    return times[times.size() / 2];
}
}

int main(int argc, char** argv)
{
    int runs = argc > 2 ? std::atoi(argv[1]) : 0;
    // Each command as an argument vector ending in a null pointer, as execv wants it.
    std::vector<std::vector<char*>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }
    if (runs < 1 || runs > 1000 || std::ranges::any_of(commands, [](auto const& c) { return c.empty(); })) {
        std::fprintf(stderr, "usage: startup_bench <runs> <program> [args...] [-- <program> [args...]]...\n");
        return 2;
    }
    for (auto& command : commands)
        command.push_back(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return 1;
    }
    // Windows come and go while the client list is read; a vanished one just does not match.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            double ms = one_start(display, commands[c]);
            if (ms < 0) {
                std::fprintf(stderr, "startup_bench: %s drew no pet within 30 s\n", commands[c][0]);
                return 1;
            }
            std::printf("%s start %d: %.0f ms\n", commands[c][0], i + 1, ms);
            times[c].push_back(ms);
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        auto const& list = times[c];
        std::printf("%s: exec to first pet frame, median %.0f ms over %d starts (min %.0f, max %.0f)\n", commands[c][0],
            median(list), runs, std::ranges::min(list), std::ranges::max(list));
    }
    if (commands.size() == 2)
        std::printf("ratio of the medians, first / second: %.2f\n", median(times[0]) / median(times[1]));
}
