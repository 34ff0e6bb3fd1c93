/*
 * Drives a real X server and its window manager for native tests, and supplies sleeping processes,
 * icon pixels and temporary folders to go with the windows. Requests to activate, minimize or
 * change state reach the window manager as messages to the root window, and it answers by changing
 * window properties, so those calls poll with wait_for until the answer shows. The X calls share
 * one connection, m_display, which stays null when no display opens; callers therefore check
 * ready() first. Windows opened here are kept in m_windows and destroyed with the fixture unless
 * closed before.
 */
#include <X11/Xlib.h>

#include "x_fixture.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace mipo::test {

namespace {

// Windows of this test vanish while the code under test still asks about them; that is the
// case being tested, not a failure of the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}

// Passing False creates an atom the server does not know yet, so asking for a property nobody has
// set gives a valid atom and then an empty property, not None.
Atom XFixture::atom(char const* name) { return XInternAtom(m_display, name, False); }

XFixture::XFixture()
{
    m_display = XOpenDisplay(nullptr);
    // A missing display does not throw: both members keep their defaults and ready() returns
    // false.
    if (!m_display)
        return;
    // The handler applies to the whole process, so it also covers the connections of the code
    // under test. Xlib's default handler would exit the process at the first BadWindow.
    XSetErrorHandler(ignore_errors);
    m_has_window_manager = !root_property("_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

XFixture::~XFixture()
{
    if (!m_display)
        return;
    // The windows must go before the connection does, because the calls need m_display.
    for (Window window : m_windows)
        XDestroyWindow(m_display, window);
    XCloseDisplay(m_display);
}

Window XFixture::open(WindowOptions const& spec)
{
    // Windows cascade by the number currently open: the first lies at 100,100 and the third at
    // 160,140.
    Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 100 + 30 * m_windows.size(),
        100 + 20 * m_windows.size(), 240, 160, 0, 0, 0xffffff);
    // Recorded before anything below can throw, so the destructor still destroys a window that was
    // never shown.
    m_windows.push_back(window);
    XStoreName(m_display, window, spec.title.c_str());
    // WM_NAME alone does not carry UTF-8 reliably, so the title is set a second time as
    // UTF8_STRING. Format 8 makes the length a count of bytes, not characters.
    XChangeProperty(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<unsigned char const*>(spec.title.data()), static_cast<int>(spec.title.size()));
    std::string instance = "mipo-test";
    // XClassHint wants mutable pointers, but XSetClassHint only reads the strings and copies them
    // into the property, so the cast does not lead to a write.
    XClassHint hint { instance.data(), const_cast<char*>(spec.class_name.c_str()) };
    XSetClassHint(m_display, window, &hint);
    if (spec.pid) {
        // Xlib takes format 32 data as an array of long even where long has 64 bits. A pointer to
        // a 32-bit integer would make it read past the value.
        long pid = spec.pid;
        XChangeProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (!spec.icon.empty()) {
        // The length counts elements, not bytes: a 2 by 2 icon has six, its two sizes and four
        // pixels.
        XChangeProperty(m_display, window, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char const*>(spec.icon.data()), static_cast<int>(spec.icon.size()));
    }
    if (spec.transient_for)
        XSetTransientForHint(m_display, window, spec.transient_for);
    // Mapping comes last because the window manager reads the properties when it takes the window
    // over.
    if (spec.mapped) {
        XMapWindow(m_display, window);
        if (!wait_for([&] { return is_viewable(window); }))
            throw std::runtime_error("the window manager did not show the window " + spec.title);
    }
    XSync(m_display, False);
    return window;
}

void XFixture::close(Window window)
{
    // Forgotten first, so the destructor does not destroy the same id again.
    std::erase(m_windows, window);
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

// The message names `window` but is delivered to the root window, where the window manager
// listens. At most five values fit; further ones are dropped and absent ones stay zero, so the
// three values from activate leave l[3] and l[4] at 0.
void XFixture::send_to_root(Window window, char const* type, std::vector<long> data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    // With this mask the server passes the event to clients that selected substructure events on
    // the root window, which the window manager must do to manage windows.
    XSendEvent(
        m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
}

void XFixture::activate(Window window)
{
    // The leading 2 is the EWMH source indication for a pager or taskbar. Window managers may hold
    // back activation that an ordinary application asks for.
    send_to_root(window, "_NET_ACTIVE_WINDOW", { 2, CurrentTime, 0 });
    if (!wait_for([&] { return active_window() == window; }))
        throw std::runtime_error("the window manager did not activate the window");
}

void XFixture::minimize(Window window)
{
    // This only sends a request to the root window, so the state has to be polled afterwards.
    XIconifyWindow(m_display, window, DefaultScreen(m_display));
    XSync(m_display, False);
    if (!wait_for([&] { return is_minimized(window); }))
        throw std::runtime_error("the window manager did not minimize the window");
}

// Gives an empty vector when the property is missing, has another type or is not in format 32. The
// 4096 counts 32-bit items, so at most that many values come back.
std::vector<unsigned long> XFixture::root_property(char const* name, Atom type)
{
    Atom actual;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), atom(name), 0, 4096, False, type, &actual, &format,
            &count, &rest, &data)
            == Success
        && data && format == 32) {
        // Format 32 items arrive as longs, eight bytes each on 64-bit systems, so the cast must
        // not be to a 32-bit type.
        auto* longs = reinterpret_cast<unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    // Xlib allocates the buffer, and it has to be freed even when the format check turned the data
    // down.
    if (data)
        XFree(data);
    return values;
}

Window XFixture::active_window()
{
    auto values = root_property("_NET_ACTIVE_WINDOW", XA_WINDOW);
    return values.empty() ? None : values.front();
}

std::vector<Window> XFixture::stacking()
{
    auto values = root_property("_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return { values.begin(), values.end() };
}

bool XFixture::is_minimized(Window window)
{
    Atom actual;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    bool iconic = false;
    // The type of the WM_STATE property is the WM_STATE atom itself, and its first item is the
    // state. A window without the property, such as one never managed, counts as not minimized.
    if (XGetWindowProperty(
            m_display, window, atom("WM_STATE"), 0, 2, False, atom("WM_STATE"), &actual, &format, &count, &rest, &data)
            == Success
        && data && count >= 1)
        iconic = reinterpret_cast<unsigned long*>(data)[0] == IconicState;
    if (data)
        XFree(data);
    return iconic;
}

bool XFixture::is_viewable(Window window)
{
    // IsViewable needs every ancestor mapped too, so for a window that was put into a frame this
    // also waits for the frame.
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

void XFixture::move_pointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XSync(m_display, False);
}

void XFixture::press_key(char const* key_name)
{
    // The name becomes a physical key and no modifier is held, so on a usual layout "A" and "a"
    // press the same key.
    KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(key_name));
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

std::optional<std::array<int, 4>> XFixture::popup_menu_geometry()
{
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<std::array<int, 4>> found;
    // Only direct children of the root window are searched, which is where menus that bypass the
    // window manager lie. Their x and y are relative to the root window and thus are screen
    // coordinates.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count))
        return found;
    Atom popup = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom actual;
        int format;
        unsigned long items, rest;
        unsigned char* data = nullptr;
        // The type property can list several types in order of preference; only the first is
        // compared.
        bool is_popup = XGetWindowProperty(m_display, children[i], atom("_NET_WM_WINDOW_TYPE"), 0, 8, False, XA_ATOM,
                            &actual, &format, &items, &rest, &data)
                == Success
            && data && items >= 1 && reinterpret_cast<unsigned long*>(data)[0] == popup;
        if (data)
            XFree(data);
        XWindowAttributes attributes;
        // A hidden menu can remain a child of the root window, so the map state decides whether it
        // is shown.
        if (is_popup && XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = std::array { attributes.x, attributes.y, attributes.width, attributes.height };
    }
    if (children)
        XFree(children);
    return found;
}

bool XFixture::has_state(Window window, Atom state)
{
    Atom actual;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(
            m_display, window, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &actual, &format, &count, &rest, &data)
            == Success
        && data) {
        auto* atoms = reinterpret_cast<unsigned long*>(data);
        // A missing or empty property leaves count at 0, and the search over an empty range finds
        // nothing.
        found = std::find(atoms, atoms + count, state) != atoms + count;
    }
    if (data)
        XFree(data);
    return found;
}

void XFixture::settle(Window managed)
{
    Atom skip_pager = atom("_NET_WM_STATE_SKIP_PAGER");
    // Read before the toggle is sent, since the wait looks for a difference from this value. If
    // the state was absent, it waits until it is present; the state stays turned over, and the
    // next call turns it back.
    bool before = has_state(managed, skip_pager);
    send_to_root(managed, "_NET_WM_STATE", { 2 /* toggle */, static_cast<long>(skip_pager), 0, 2 });
    if (!wait_for([&] { return has_state(managed, skip_pager) != before; }))
        throw std::runtime_error("the window manager did not answer");
}

bool XFixture::wait_for(std::function<bool()> const& condition)
{
    // One hundred rounds of 50 ms make the five seconds. The condition is tested before the first
    // sleep, so one that already holds costs no delay.
    for (int i = 0; i < 100; ++i) {
        XSync(m_display, False);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

NamedProcess::NamedProcess(std::filesystem::path const& folder, std::string const& name)
{
    auto program = folder / name;
    // It has to be a copy: /proc/<pid>/exe resolves a symbolic link to its target and would name
    // the original program.
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    pid_t pid = fork();
    if (pid == 0) {
        // The stand-in neither holds the test's output open nor outlives a test that aborts,
        // or whoever reads that output would wait for its sleep to end.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // The name is also passed as argv[0]. The 600 seconds bound the life of a process that
        // nobody ends.
        execl(program.c_str(), name.c_str(), "600", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    m_pid = pid;
    // The copy is the process's executable once it runs; wait for the exec to have happened.
    for (int i = 0; i < 100; ++i) {
        std::error_code error;
        // Before the exec the link still names the test program, and a failed read gives an empty
        // path; both count as not yet. The link holds an absolute, resolved path, so `folder` must
        // be one too, or the loop runs out after about a second and the constructor throws.
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the process " + name + " did not start");
}

NamedProcess::~NamedProcess() { end(); }

void NamedProcess::end()
{
    // Makes a second call harmless, as when the destructor follows an explicit end(). It also
    // keeps pid 0 from kill, which would signal the whole process group.
    if (!m_pid)
        return;
    kill(static_cast<pid_t>(m_pid), SIGKILL);
    waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
    m_pid = 0;
}

std::vector<unsigned long> icon_of(unsigned width, unsigned height, unsigned long argb)
{
    std::vector<unsigned long> icon { width, height };
    // Widening first makes the product a size_t. For 2 by 3 the result has eight elements: 2, 3
    // and six pixels.
    icon.insert(icon.end(), size_t { width } * height, argb);
    return icon;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mipo-native-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in `pattern`, so the path is taken from it only
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}
