// A program killed at any moment while it saves its settings: the file left behind is always one
// whole document, the one saved last or the one before. A child process saves without pause and
// is killed after a random short while, hundreds of times over the same file.
#include "core/json.hpp"
#include "store/settings_store.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace mipo {
namespace {

// Document n pads itself to a length of its own, so a file that mixed two saves, or was cut
// short, does not read as any of them.
Json document(int n) { return { { "x", n }, { "pad", std::string(static_cast<size_t>(n % 6000), 'p') } }; }

[[noreturn]] void save_forever(std::filesystem::path const& file, int first)
{
    SettingsStore store(file, { file.parent_path(), "mipo.kill.test" }, std::chrono::system_clock::now);
    store.load(Json::object());
    for (int n = first;; ++n) {
        store.set("windowPosition", document(n));
        store.save();
    }
}

TEST(SettingsKill, AKilledSaveLeavesTheOldDocumentOrTheNew)
{
    TempFolder folder;
    auto file = folder.path / "zindra-mipo.json";
    std::mt19937 random(20261216);
    // A save takes about 10 ms on a disk that flushes, so the kills fall before, in and between saves.
    std::uniform_int_distribution<int> delay_us(0, 40000);
    int first = 0;
    int whole_saves_seen = 0;
    for (int round = 0; round < 300; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            save_forever(file, first);
        usleep(static_cast<useconds_t>(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        std::ifstream in(file, std::ios::binary);
        if (!in) {
            // Killed before its first save of all: there is no file yet, which is whole too.
            ASSERT_EQ(whole_saves_seen, 0) << "the file went away in round " << round;
            continue;
        }
        std::string text(std::istreambuf_iterator<char>(in), {});
        auto parsed = Json::parse(text, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "round " << round << ": " << text.substr(0, 80);
        int n = parsed["windowPosition"]["x"].get<int>();
        ASSERT_EQ(parsed["windowPosition"], document(n)) << "round " << round;
        ++whole_saves_seen;
        // The next child goes on from the number after the last whole save.
        first = n + 1;
    }
    EXPECT_GT(whole_saves_seen, 250);
}

}
}
