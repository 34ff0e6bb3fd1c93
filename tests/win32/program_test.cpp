// The whole program under Wine with its stand-in view: the pet window as the system sees it, the
// store's file and the device key at rest, the tray icon, the topmost keeper and the ways the
// program ends.
#include "pet_program.hpp"
#include "test_windows.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace mipo {
namespace {

using test::PetProgram;

// Removes the program's data folder before and after each test, so no settings pass from one to
// the next. A program declared in a test body has ended by the time the destructor here runs, and
// so no longer holds files in the folder.
struct ProgramTest : testing::Test {
    ProgramTest()
    {
        // Sizes in physical pixels, whatever this process's own awareness would make of them.
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        std::filesystem::remove_all(test::program_data_folder());
    }
    ~ProgramTest() override { std::filesystem::remove_all(test::program_data_folder()); }
};

SIZE size_of(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return { r.right - r.left, r.bottom - r.top };
}

TEST_F(ProgramTest, PetWindowIsABorderlessTopmostToolWindowThatNeverActivates)
{
    // Another window takes the focus before the program starts, so the foreground checks below can
    // tell whether the pet took it.
    test::TestWindow other(L"MipoOtherApp", L"other application");
    ASSERT_TRUE(other.bring_to_front());
    PetProgram program;
    HWND pet = program.wait_for_window();
    ASSERT_TRUE(pet);
    auto style = GetWindowLongPtrW(pet, GWL_STYLE);
    auto extended = GetWindowLongPtrW(pet, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a plain border fails this too.
    EXPECT_FALSE(style & WS_CAPTION) << "no title bar";
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable by the user";
    EXPECT_TRUE(extended & WS_EX_TOPMOST);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_TRUE(extended & WS_EX_NOACTIVATE);
    EXPECT_FALSE(extended & (WS_EX_APPWINDOW | WS_EX_TRANSPARENT)) << "takes the mouse at creation";
    wchar_t title[32] = {};
    GetWindowTextW(pet, title, 32);
    EXPECT_STREQ(title, L"Zindra Mipo");
    EXPECT_TRUE(IsWindowVisible(pet));
    EXPECT_EQ(GetForegroundWindow(), HWND(other)) << "shown without taking the focus";

    // Hidden and shown again from the page, it still leaves the focus where it is.
    program.value("window.hide");
    EXPECT_FALSE(IsWindowVisible(pet));
    program.value("window.show");
    EXPECT_TRUE(IsWindowVisible(pet));
    EXPECT_EQ(GetForegroundWindow(), HWND(other));
    EXPECT_EQ(program.value("window.is_focused"), false);
}

TEST_F(ProgramTest, PetKeepsItsLogicalSizeAtEveryDpi)
{
    struct Case {
        DWORD dpi;
        LONG width, height;
        double scale;
    };
    // The logical size is 159 by 226. At 192 DPI the scale is 192 / 96 = 2, which gives 318 by 452
    // physical pixels.
    for (auto [dpi, width, height, scale] : { Case { 96, 159, 226, 1.0 }, Case { 192, 318, 452, 2.0 } }) {
        SCOPED_TRACE(dpi);
        // Declared before the program, so it is set when the program starts and put back only
        // after the program has ended.
        test::SystemDpi system(dpi);
        PetProgram program;
        HWND pet = program.wait_for_window();
        ASSERT_TRUE(pet);
        SIZE size = size_of(pet);
        EXPECT_EQ(size.cx, width);
        EXPECT_EQ(size.cy, height);
        EXPECT_EQ(program.value("window.scale_factor"), scale);
        // The window has no frame, so its inner size equals the whole window rectangle measured
        // above.
        auto inner = program.value("window.inner_size");
        EXPECT_EQ(inner, (Json { { "width", width }, { "height", height } }));
        // The page sizes in logical pixels, the host reports physical ones.
        program.value("window.set_size", { { "width", 100 }, { "height", 50 } });
        size = size_of(pet);
        // At scale 2 the requested 100 by 50 has to measure 200 by 100 here.
        EXPECT_EQ(size.cx, LONG(100 * scale));
        EXPECT_EQ(size.cy, LONG(50 * scale));
    }
}

TEST_F(ProgramTest, MovesReachThePageAsEventsInPhysicalPixels)
{
    PetProgram program;
    HWND pet = program.wait_for_window();
    ASSERT_TRUE(pet);
    // Listening comes before the move, so that the event has a listener when it happens.
    program.value("event.listen", { { "event", "moved" } });
    program.value("window.set_position", { { "x", 321 }, { "y", 123 } });
    RECT r {};
    GetWindowRect(pet, &r);
    EXPECT_EQ(r.left, 321);
    EXPECT_EQ(r.top, 123);
    // The event reaches the page as a script, which may come after the move request was answered,
    // so it is waited for. One script must hold both the event's name and the new x.
    ASSERT_TRUE(test::pump_until([&] {
        for (auto const& script : program.scripts())
            if (script.find("\"moved\"") != std::string::npos && script.find("321") != std::string::npos)
                return true;
        return false;
    }));
    EXPECT_EQ(program.value("window.outer_position"), (Json { { "x", 321 }, { "y", 123 } }));
}

TEST_F(ProgramTest, IgnoringCursorEventsLetsThePointerThrough)
{
    PetProgram program;
    HWND pet = program.wait_for_window();
    ASSERT_TRUE(pet);
    program.value("window.set_position", { { "x", 200 }, { "y", 200 } });
    // The centre of the pet at scale 1: 200 + 79 and 200 + 113, so (279, 313).
    POINT middle { 200 + 159 / 2, 200 + 226 / 2 };
    // WindowFromPoint can return a child such as the view, so its top-level window is what gets
    // compared.
    auto top_level_at = [&] { return GetAncestor(WindowFromPoint(middle), GA_ROOT); };
    EXPECT_EQ(top_level_at(), pet);
    program.value("window.set_ignore_cursor_events", { { "value", true } });
    auto extended = GetWindowLongPtrW(pet, GWL_EXSTYLE);
    // Hit tests pass over a layered window that also has WS_EX_TRANSPARENT, so both bits must be
    // set; comparing with the whole mask rejects just one of them.
    EXPECT_EQ(extended & (WS_EX_LAYERED | WS_EX_TRANSPARENT), WS_EX_LAYERED | WS_EX_TRANSPARENT);
    EXPECT_NE(top_level_at(), pet);
    // Rules out that the pointer got through merely because the pet was hidden.
    EXPECT_TRUE(IsWindowVisible(pet));
    program.value("window.set_ignore_cursor_events", { { "value", false } });
    // Both bits must go again, after which the same point has to hit the pet as before.
    EXPECT_EQ(GetWindowLongPtrW(pet, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT), 0);
    EXPECT_EQ(top_level_at(), pet);
}

TEST_F(ProgramTest, SettingsAreSavedUnderAppDataWithTheDeviceKeySealed)
{
    constexpr char secret[] = "device-key-3f9c2a";
    {
        // This scope ends the first program before the file is read, so what is checked is what it
        // left on disk.
        PetProgram program;
        // The answer is the store's resource id, which the later store requests have to name.
        auto store = program.value("store.load", { { "path", "zindra-mipo.json" } });
        program.value("store.set", { { "rid", store }, { "key", "petHue" }, { "value", 200 } });
        program.value("store.set", { { "rid", store }, { "key", "mipoDeviceKey" }, { "value", secret } });
        program.value("store.save", { { "rid", store } });
        // Quitting is a request like the others: it has to be answered before the process ends, or
        // value fails the test.
        program.value("quit_app");
        EXPECT_EQ(program.wait_for_exit(), 0u);
    }
    auto file = std::filesystem::path(test::program_data_folder()) / L"zindra-mipo.json";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no settings file under %APPDATA%";
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    auto saved = Json::parse(text);
    EXPECT_EQ(saved["petHue"], 200);
    // Without this check, a file that had simply lost the key would also pass the search for the
    // plain secret below.
    ASSERT_TRUE(saved["mipoDeviceKey"].is_string());
    EXPECT_EQ(text.find(secret), std::string::npos) << "the key is kept only sealed";

    // The next start unseals it for the page.
    PetProgram again;
    // This is a new process, so the store is loaded again and its new id used for the reads.
    auto store = again.value("store.load", { { "path", "zindra-mipo.json" } });
    EXPECT_EQ(again.value("store.get", { { "rid", store }, { "key", "mipoDeviceKey" } }), secret);
    EXPECT_EQ(again.value("store.get", { { "rid", store }, { "key", "petHue" } }), 200);
}

TEST_F(ProgramTest, TrayIconComesWithTheProgramAndGoesWithIt)
{
    PetProgram program;
    ASSERT_TRUE(program.wait_for_window());
    // The icon's window may come later than the pet's, so it is polled for rather than expected at
    // once.
    EXPECT_TRUE(test::pump_until([&] { return program.tray_window() != nullptr; }));
    program.value("quit_app");
    EXPECT_EQ(program.wait_for_exit(), 0u);
    // The lookup goes by process id, so another program's icon window could not be mistaken for
    // this one.
    EXPECT_EQ(program.tray_window(), nullptr);
}

TEST_F(ProgramTest, SystemCloseEndsTheProgramWithZero)
{
    PetProgram program;
    HWND pet = program.wait_for_window();
    ASSERT_TRUE(pet);
    ASSERT_TRUE(test::pump_until([&] { return program.tray_window() != nullptr; }));
    // Posted rather than sent, so the test does not block on a window that is closing. SC_CLOSE is
    // the command that Alt+F4 and the system menu give.
    PostMessageW(pet, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.wait_for_exit(), 0u);
    EXPECT_EQ(program.tray_window(), nullptr);
}

TEST_F(ProgramTest, KeeperPutsThePetBackAboveAnotherTopmostWindow)
{
    PetProgram program;
    HWND pet = program.wait_for_window();
    ASSERT_TRUE(pet);
    ASSERT_TRUE(test::pump_until([&] { return program.tray_window() != nullptr; })) << "start-up done";
    test::TestWindow rival(L"MipoRival", L"another topmost window", WS_EX_TOPMOST);
    // Shown without activation, so that the first change of foreground in this part of the test
    // comes from the editor below.
    ShowWindow(rival, SW_SHOWNOACTIVATE);
    // The pet's own start may still raise it once more, so the rival goes up until it stays.
    ASSERT_TRUE(test::pump_until([&] {
        // HWND_TOPMOST moves the rival to the top of the topmost windows. The flags leave its
        // place, its size and the focus alone, and the call is repeated on each round until the
        // rival is seen above the pet.
        SetWindowPos(rival, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return test::is_above(rival, pet);
    }));
    // Another application comes to the front: the pet rises above the rival without the focus.
    test::StandInProgram front(L"editor.exe");
    HWND editor = front.wait_until_in_front();
    // Unless the editor really reached the front, the pet staying below the rival would prove
    // nothing.
    ASSERT_TRUE(editor);
    EXPECT_TRUE(test::pump_until([&] { return test::is_above(pet, rival); }));
    // Rising above the rival must change only the stacking order; the editor keeps the focus.
    EXPECT_EQ(GetForegroundWindow(), editor);
}

}
}
