/*
 * Checks whether a settings save survives being killed halfway. A forked child writes numbered
 * documents without end, the parent kills it after the delay and then judges the file by what it
 * holds. Since a document can be rebuilt from its number alone, parent and child need to share
 * nothing but the file.
 */
#include "kill_while_saving.hpp"

#include "core/json.hpp"
#include "store/settings_store.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mipo {

namespace {

// Document n pads itself to a length of its own, so a file that mixed two saves, or was cut
// short, does not read as any of them.
Json numbered_document(int n) { return { { "x", n }, { "pad", std::string(static_cast<size_t>(n % 6000), 'p') } }; }

[[noreturn]] void save_forever(std::filesystem::path const& file, int first)
{
    SettingsStore store(file, { file.parent_path(), "mipo.kill.test" }, std::chrono::system_clock::now);
    store.load(Json::object());
    for (int n = first;; ++n) {
        store.set("windowPosition", numbered_document(n));
        store.save();
    }
}

}

KilledSave kill_while_saving(std::filesystem::path const& file, int first, std::chrono::microseconds delay)
{
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // The child never comes back from this call, so the waiting, killing and reading below belong
    // to the parent alone.
    if (child == 0)
        save_forever(file, first);
    usleep(static_cast<useconds_t>(delay.count()));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child's end before opening the file means no save can still be running while
    // it is read.
    if (waitpid(child, &status, 0) != child)
        throw std::runtime_error("waitpid failed");

    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = Json::parse(text, nullptr, false);
    if (parsed.is_object() && parsed.contains("windowPosition") && parsed["windowPosition"].contains("x")
        && parsed["windowPosition"]["x"].is_number_integer()) {
        // The number found in the file says which document to rebuild. With 6007 the pad must be
        // exactly 7 characters, so a right number beside a wrong pad still counts as broken.
        int n = parsed["windowPosition"]["x"].get<int>();
        if (parsed["windowPosition"] == numbered_document(n))
            return { .saved = n, .broken = std::nullopt };
    }
    // An empty file ends up here too: broken is then set to an empty string, which differs from
    // the unset value returned when there is no file.
    return { .saved = std::nullopt, .broken = text.substr(0, 80) };
}

}
