// A program killed at any moment while it saves its settings: the file left behind is always one
// whole document, the one saved last or the one before. A child process saves without pause and
// is killed after a random short while, hundreds of times over the same file.
#include "kill_while_saving.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <random>

namespace mipo {
namespace {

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
        auto left = kill_while_saving(file, first, std::chrono::microseconds(delay_us(random)));
        ASSERT_FALSE(left.broken) << "round " << round << ": " << *left.broken;
        if (!left.saved) {
            // Killed before its first save of all: there is no file yet, which is whole too.
            ASSERT_EQ(whole_saves_seen, 0) << "the file went away in round " << round;
            continue;
        }
        // A save never goes back: the file holds the last whole save or one after it.
        ASSERT_GE(*left.saved, first - 1) << "round " << round;
        ++whole_saves_seen;
        // The next child goes on from the number after the last whole save.
        first = *left.saved + 1;
    }
    EXPECT_GT(whole_saves_seen, 250);
}

}
}
