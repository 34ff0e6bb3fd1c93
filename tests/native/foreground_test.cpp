// get_foreground_app against real windows: the window manager's active window, the process the
// window names, that process's executable and the window's or the desktop entry's icon.
#include "foreground/foreground_lookup.hpp"
#include "native_environment.hpp"
#include "platform/image_codec.hpp"
#include "x_fixture.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace mipo::test {
namespace {

// Gives nothing when the address lacks the PNG prefix; otherwise the result is whatever
// decode_image makes of the decoded bytes.
std::optional<Image> icon_in(Json const& answer)
{
    constexpr std::string_view prefix = "data:image/png;base64,";
    auto address = answer["iconDataUrl"].get<std::string>();
    if (!address.starts_with(prefix))
        return std::nullopt;
    gsize size = 0;
    // GLib allocates the decoded bytes and sets size to their count, so they are freed here once
    // decoding is done.
    guchar* png = g_base64_decode(address.c_str() + prefix.size(), &size);
    auto image = decode_image({ png, size });
    g_free(png);
    return image;
}

struct Case {
    char const* what;
    // Named is a running process, Gone is one ended before its window opens, Itself is the test's
    // own process, and NoPid leaves the pid at 0.
    enum { Named, Gone, Itself, NoPid } owner;
    char const* program; // the owning process's executable name
    std::vector<unsigned long> icon;
    bool dialog; // window managers give windows without an icon a default one, but not dialogs
    char const* name; // the answer's name, or nullptr for null
    // The side and the colour are compared only when a name is expected, so rows that expect null
    // leave them out.
    uint32_t side = 0;
    uint8_t rgb[3] = {};
};

TEST(GetForegroundApp, NamesTheActiveWindowsApplicationWithItsIcon)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    // The small icon is red and the large one blue, so a blue result at 32 px proves that the 64
    // px image was scaled down, not the 16 px one up.
    auto two_sizes = icon_of(16, 16, 0xffff0000);
    auto large = icon_of(64, 64, 0xff0000ff);
    two_sizes.insert(two_sizes.end(), large.begin(), large.end());
    auto cut_short = icon_of(64, 64, 0xff0000ff);
    // Only 40 values remain, far fewer than the 4096 pixels of a 64 x 64 icon.
    cut_short.resize(40);

    Case const cases[] = {
        { "the size nearest above 32 px, scaled to 32", Case::Named, "mipo-tool", two_sizes, false, "mipo-tool", 32,
            { 0, 0, 255 } },
        { "a small icon as it is", Case::Named, "mipo-tool", icon_of(16, 16, 0xffff0000), false, "mipo-tool", 16,
            { 255, 0, 0 } },
        { "no window icon: the desktop entry's", Case::Named, "mipo-fixture-app", {}, true, "mipo-fixture-app", 32,
            { 0, 200, 0 } },
        { "a window of this process (the pet)", Case::Itself, nullptr, icon_of(16, 16, 0xffff0000), false, nullptr },
        { "another copy of the program", Case::Named, "Zindra-Mipo", icon_of(16, 16, 0xffff0000), false, nullptr },
        { "a process that has ended", Case::Gone, "mipo-tool", icon_of(16, 16, 0xffff0000), false, nullptr },
        { "a window that names no process", Case::NoPid, nullptr, icon_of(16, 16, 0xffff0000), false, nullptr },
        { "a malformed icon", Case::Named, "mipo-tool", cut_short, true, nullptr },
        { "no icon and no desktop entry", Case::Named, "mipo-tool", {}, true, nullptr },
    };
    // Stays open through the whole loop, because the dialog cases name it as the window they
    // belong to.
    Window parent = x.open({ .title = "parent", .icon = icon_of(16, 16, 0xff000000) });
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the branches so that the process object lasts until the lookup and its
        // checks are over.
        std::optional<NamedProcess> process;
        long pid = 0;
        if (c.owner == Case::Named || c.owner == Case::Gone) {
            process.emplace(native_environment().programs, c.program);
            pid = process->pid();
        } else if (c.owner == Case::Itself) {
            pid = getpid();
        }
        // The pid was read beforehand, so the window opened next still names the ended process.
        if (c.owner == Case::Gone)
            process->end();
        Window window = x.open({ .title = c.what, .pid = pid, .icon = c.icon, .transient_for = c.dialog ? parent : 0 });
        x.activate(window);

        Json answer = get_foreground_app();
        if (!c.name) {
            EXPECT_EQ(answer, nullptr);
        } else {
            ASSERT_TRUE(answer.is_object()) << answer.dump();
            EXPECT_EQ(answer["name"], c.name);
            auto icon = icon_in(answer);
            ASSERT_TRUE(icon) << answer["iconDataUrl"].get<std::string>().substr(0, 80);
            EXPECT_EQ(icon->width, c.side);
            EXPECT_EQ(icon->height, c.side);
            // Four bytes per pixel, row by row: for a side of 32 the middle pixel starts at (16 *
            // 32 + 16) * 4 = 2112.
            auto const* middle = &icon->rgba[(size_t { icon->height / 2 } * icon->width + icon->width / 2) * 4];
            // The bytes are compared as int so that a failure prints numbers, not characters.
            EXPECT_EQ((std::vector<int> { middle[0], middle[1], middle[2], middle[3] }),
                (std::vector<int> { c.rgb[0], c.rgb[1], c.rgb[2], 255 }));
        }
        x.close(window);
    }
}

}
}
