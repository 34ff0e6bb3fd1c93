// The cost of saving one setting as the pet does it: load the store, set one key, save, from the
// page through the bridge to the disk, 1,000 times. Beside it, its floor: replacing the same file
// with the same bytes straight from C++, the same number of times. Prints the medians and 99th
// percentiles, their ratios, and the size of the settings file.
#include "app/commands/commands.hpp"
#include "core/bridge.hpp"
#include "core/config.hpp"
#include "core/json.hpp"
#include "platform/atomic_file.hpp"
#include "shell/shell.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the file holds once the pet has lived a while: every key but the device key, which the
// host writes protected on the first set.
constexpr char const* lived_in = R"({
  "windowPosition": { "x": 1000, "y": 600 },
  "petSize": 1.05,
  "petHue": 330,
  "petForm": "blob",
  "mipoDeviceId": "mipo_0f1e2d3c4b5a69788796a5b4c3d2e1f0",
  "mipoDeviceKey": "3f9a1c7e5b2d4680a1b2c3d4e5f607183f9a1c7e5b2d4680a1b2c3d4e5f60718",
  "hasOpenedMipoOnce": true
}
)";

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

int run_page()
{
    auto config = mipo::build_config(mipo::embedded_assets(), mipo::application_icon());
    mipo::Shell shell(mipo::make_shell_backend(config));
    mipo::CommandContext context { shell, config };
    mipo::Bridge bridge(mipo::make_commands(context));
    shell.set_request_handler([&bridge](std::string_view request) { return bridge.handle(request); });
    return shell.run([] {});
}

std::vector<double> floor_times(fs::path const& file, std::string const& bytes, size_t count)
{
    std::vector<double> times;
    for (size_t i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto error = mipo::replace_file(file, { reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() });
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (error) {
            std::fprintf(stderr, "store_bench: the floor's save failed: %s\n", error->c_str());
            std::exit(1);
        }
    }
    return times;
}

}

int main()
{
    // A data folder of the benchmark's own, on the same disk as the user's.
    fs::path data = fs::temp_directory_path() / ("mipo-store-bench-" + std::to_string(getpid()));
    fs::path folder = data / std::string(mipo::identity.identifier);
    fs::create_directories(folder);
    std::ofstream(folder / "zindra-mipo.json") << lived_in;
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    if (int status = run_page(); status != 0) {
        std::fprintf(stderr, "store_bench: the pet ended with status %d\n", status);
        return 1;
    }
    auto figures = mipo::Json::parse(read_file(folder / "store-bench.json"), nullptr, false);
    if (!figures.is_object() || !figures["times"].is_array() || figures["times"].empty()) {
        std::fprintf(stderr, "store_bench: the page left no timings (did a save fail?)\n");
        return 1;
    }
    auto page = figures["times"].get<std::vector<double>>();
    std::string settings = read_file(folder / "zindra-mipo.json");
    auto floor = floor_times(folder / "floor.json", settings, page.size());

    double page_p50 = percentile(page, 0.5), page_p99 = percentile(page, 0.99);
    double page_mean = figures["total"].get<double>() / static_cast<double>(page.size());
    double floor_p50 = percentile(floor, 0.5), floor_p99 = percentile(floor, 0.99);
    double floor_mean = 0;
    for (double t : floor)
        floor_mean += t / static_cast<double>(floor.size());
    std::printf("set + save of one key from the page, %zu saves (the page's clock ticks in whole ms)\n", page.size());
    std::printf("  through the bridge   p50 %7.3f ms   p99 %7.3f ms   mean %7.3f ms\n", page_p50, page_p99, page_mean);
    std::printf(
        "  floor (file replace) p50 %7.3f ms   p99 %7.3f ms   mean %7.3f ms\n", floor_p50, floor_p99, floor_mean);
    std::printf("  ratio                p50 %7.2f      p99 %7.2f      mean %7.2f\n", page_p50 / floor_p50,
        page_p99 / floor_p99, page_mean / floor_mean);
    std::printf("settings file: %zu bytes\n", settings.size());
    fs::remove_all(data);
    return 0;
}
