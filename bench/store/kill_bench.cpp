// The settings file across real kills, for as long as asked: a process saves without pause and is
// killed with SIGKILL at a random moment, over and over on the same file, and after each kill the
// file must hold one whole document, the last one saved or a later one. Prints the count each
// minute and ends with status 1 at the first file that is not whole.
// Usage: kill_bench MINUTES [FOLDER]   (FOLDER: where the file lives; a fresh one under /tmp)
#include "kill_while_saving.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace std::chrono;
    int minutes = argc >= 2 ? std::atoi(argv[1]) : 0;
    if (argc < 2 || argc > 3 || minutes < 1) {
        std::fprintf(stderr, "usage: kill_bench MINUTES [FOLDER]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path folder
        = argc == 3 ? fs::path(argv[2]) : fs::temp_directory_path() / ("mipo-kills-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto file = folder / "zindra-mipo.json";
    fs::remove(file);

    std::mt19937 random(std::random_device {}());
    // A save takes about 10 ms on a disk that flushes: the kills fall before, in and between saves.
    std::uniform_int_distribution<int> delay_us(0, 40000);
    int first = 0;
    long kills = 0, unchanged = 0, newer = 0;
    auto start = steady_clock::now();
    auto next_row = start + std::chrono::minutes(1);
    std::printf("kills at random moments during saves, %d min, file %s\n", minutes, file.c_str());
    std::printf("  min    kills   left the last save   left a newer one\n");
    while (steady_clock::now() < start + std::chrono::minutes(minutes)) {
        auto left = mipo::kill_while_saving(file, first, microseconds(delay_us(random)));
        ++kills;
        if (left.broken || (left.saved && *left.saved < first - 1) || (!left.saved && first > 0)) {
            std::printf("FAULT after %ld kills: %s\n", kills,
                left.broken ? ("a broken file: " + *left.broken).c_str()
                            : (left.saved ? "an older document" : "no file"));
            return 1;
        }
        if (left.saved) {
            (*left.saved == first - 1 ? unchanged : newer)++;
            first = *left.saved + 1;
        }
        if (steady_clock::now() >= next_row) {
            next_row += std::chrono::minutes(1);
            auto done = duration_cast<std::chrono::minutes>(steady_clock::now() - start).count();
            std::printf("  %3ld   %6ld   %18ld   %16ld\n", static_cast<long>(done), kills, unchanged, newer);
            std::fflush(stdout);
        }
    }
    std::printf("%ld kills, every file whole: %ld held the last save, %ld a newer one\n", kills, unchanged, newer);
    return 0;
}
