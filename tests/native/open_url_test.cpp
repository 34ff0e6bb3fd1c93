// open_external_url with the desktop's default handler of web addresses: a stand-in browser that
// records the arguments it is started with.
#include "core/command.hpp"
#include "native_environment.hpp"
#include "open_url/open_url.hpp"
#include "x_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mipo::test {
namespace {

std::string opened()
{
    std::ifstream in(native_environment().opened_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OpenExternalUrl, RefusesEverythingButWebAddresses)
{
    for (auto url : { "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "ftp://a.b/",
             "mipo.example/page", "//mipo.example/page", "" }) {
        EXPECT_THROW(open_external_url(url), CommandError) << url;
    }
}

TEST(OpenExternalUrl, HandsTheAddressOverAsOneArgumentThenFocusesTheSitesBrowserWindow)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    Window browser = x.open({ .title = "Zindra Mipo - Chromium", .class_name = "Chromium" });
    x.minimize(browser);
    Window work = x.open({ .title = "work" });
    x.activate(work);

    // Quotes go; characters a command interpreter would act on reach the browser untouched.
    open_external_url(R"("https://mipo.example/customize?d=1&x=$(id)`id`;'y'|z")");

    // The refused addresses of the test before opened nothing: this is the only start. The
    // stand-in writes its record a line at a time, so the whole of it is waited for.
    std::string const expected = "1\nhttps://mipo.example/customize?d=1&x=$(id)`id`;'y'|z\n";
    x.wait_for([&] { return opened() == expected; });
    EXPECT_EQ(opened(), expected);
    EXPECT_TRUE(x.wait_for([&] { return x.active_window() == browser; }));
    EXPECT_FALSE(x.is_minimized(browser));
}

TEST(OpenExternalUrl, AFailingHandlerIsAnErrorAndFocusesNothing)
{
    XFixture x;
    if (!x.ready())
        GTEST_SKIP() << "needs an X display with an EWMH window manager";
    Window browser = x.open({ .title = "Zindra Mipo - Chromium", .class_name = "Chromium" });
    Window work = x.open({ .title = "work" });
    x.activate(work);
    // The stand-in browser's program is gone, so the handler cannot be started.
    auto program = native_environment().root / "stand-in-browser";
    auto kept = native_environment().root / "stand-in-browser.kept";
    std::filesystem::rename(program, kept);
    EXPECT_THROW(open_external_url("https://mipo.example/"), CommandError);
    std::filesystem::rename(kept, program);
    x.settle(work);
    EXPECT_EQ(x.active_window(), work);
    x.close(browser);
}

}
}
