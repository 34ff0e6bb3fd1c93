#pragma once

#include "core/json.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace mipo::test {

// The whole program, built with its stand-in view, started from its executable and driven
// through the bridge as its page would drive it. The process is ended with the object if it is
// still running.
class PetProgram {
public:
    PetProgram();
    ~PetProgram();
    PetProgram(PetProgram const&) = delete;
    PetProgram& operator=(PetProgram const&) = delete;

    DWORD pid() const { return m_process.dwProcessId; }
    // The pet window once the program has made it, with its view, and shown it; null if it never
    // does.
    HWND wait_for_window();
    // The hidden window of the program's tray icon, or null while there is none.
    HWND tray_window() const;
    // Sends one bridge request and answers the host's whole answer ({"id", "ok", ...}), or
    // nothing when no answer came.
    std::optional<Json> request(std::string const& cmd, Json args = Json::object());
    // The value of a request that must succeed; a failed one fails the test that made it.
    Json value(std::string const& cmd, Json args = Json::object());
    // The scripts the program ran in its page so far: how window events reach it.
    std::vector<std::string> const& scripts() const { return m_scripts; }
    // The exit code once the process has ended, or nothing if it is still running after a
    // generous wait.
    std::optional<DWORD> wait_for_exit();

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);

    PROCESS_INFORMATION m_process {};
    HWND m_driver = nullptr;
    HWND m_window = nullptr;
    HWND m_view = nullptr;
    int m_next_id = 1;
    std::optional<std::string> m_answer;
    std::vector<std::string> m_scripts;
};

// A file of the build, named by the path the build gives it: a Unix path, which Wine sees on
// drive Z:, or a Windows one.
std::wstring built_file(std::string path);

// The program's data folder in this Wine prefix's roaming application data.
std::wstring program_data_folder();

// Sets the system's DPI (the LogPixels setting) for the programs started while the object lives.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi);
    ~SystemDpi();

private:
    std::optional<DWORD> m_before;
};

}
