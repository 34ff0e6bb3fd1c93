#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

namespace mipo::test {

// A top-level window of this process with the given class (registered on first use) and title.
// Created hidden; destroyed with the object.
class TestWindow {
public:
    TestWindow(std::wstring const& class_name, std::wstring const& title, DWORD extended_style = 0);
    ~TestWindow();
    TestWindow(TestWindow const&) = delete;
    TestWindow& operator=(TestWindow const&) = delete;

    // Shows the window and makes it the foreground window; false if it does not get there.
    bool bring_to_front();
    operator HWND() const { return m_window; }

private:
    HWND m_window;
};

// Whether the tests run under Wine rather than Windows, for the few checks where they differ.
bool under_wine();

// Dispatches this thread's messages until the condition holds; false if it still does not hold
// after a generous bound, which only a failing test reaches.
bool pump_until(std::function<bool()> const& condition);

// True when `upper` lies above `lower` in the z-order.
bool is_above(HWND upper, HWND lower);

// Another program: the stand-in window program copied under `file_name` into a folder of its own,
// started, and ended with the object.
class StandInProgram {
public:
    explicit StandInProgram(std::wstring const& file_name);
    ~StandInProgram();
    StandInProgram(StandInProgram const&) = delete;
    StandInProgram& operator=(StandInProgram const&) = delete;

    DWORD pid() const { return m_process.dwProcessId; }
    std::filesystem::path const& path() const { return m_path; }
    // The stand-in's window once it has opened and is the foreground window, or null if it never
    // gets there.
    HWND wait_until_in_front() const;

private:
    std::filesystem::path m_path;
    PROCESS_INFORMATION m_process {};
};

// The stand-in program as built, and a fresh empty folder for copies of it.
std::filesystem::path stand_in_program();
std::filesystem::path fresh_folder();

// Whether a process runs from an executable with this file name.
bool is_running(std::wstring const& file_name);

}
