/*
 * Checks the rules for what reaches the service from outside: device ids, keys, bearer headers,
 * loadout bodies, host and origin names, and the command line. Tables put accepted values next to
 * refused ones, often one step beyond a limit, and print the input when a case fails. The parsers
 * return a variant or an optional, so the tests look at which alternative came back before they
 * look at its values.
 */
#include "site/device_rules.hpp"
#include "site/site_options.hpp"
#include "site/site_origins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mipo::site {
namespace {

TEST(DeviceRules, IdsFollowThePetsOwnRule)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // Lengths from 12 to 128 pass. The reserved id and those with a space, a line break or
    // accented letters are within that range, so they are refused for their content and not their
    // length.
    Case const cases[] = {
        { "mipo_0123456789abcdef0123456789abcdef", true },
        { "abcdefghijkl", true }, // twelve characters, as a pet keeps in use
        { "abcdefghijk", false }, // eleven
        { "jesm_cgpxh_snb", false }, // reserved for this service
        { std::string(128, 'a'), true },
        { std::string(129, 'a'), false },
        { "mipo_with space_12", false },
        { "mipo_line\nbreak_12", false },
        { "mipo_\xc3\xa9t\xc3\xa9_123456", false },
        { "", false },
    };
    for (auto const& [id, valid] : cases)
        EXPECT_EQ(is_valid_device_id(id), valid) << id;
}

TEST(DeviceRules, KeysAreLongPrintableCredentials)
{
    EXPECT_TRUE(is_valid_device_key(std::string(64, 'f')));
    EXPECT_TRUE(is_valid_device_key(std::string(32, 'f')));
    // One character below the shortest accepted length of 32.
    EXPECT_FALSE(is_valid_device_key(std::string(31, 'f')));
    EXPECT_FALSE(is_valid_device_key(std::string(257, 'f')));
    // At 42 characters the length is fine; the space is what makes it fail.
    EXPECT_FALSE(is_valid_device_key(std::string(40, 'f') + " x"));
}

TEST(DeviceRules, BearerKeyIsTakenFromTheBearerSchemeOnly)
{
    EXPECT_EQ(bearer_key("Bearer abc"), "abc");
    // The scheme is matched without regard to case, but a space must follow it, and an empty key
    // counts as no key.
    EXPECT_EQ(bearer_key("bearer abc"), "abc");
    EXPECT_EQ(bearer_key("Basic abc"), std::nullopt);
    EXPECT_EQ(bearer_key("Bearer "), std::nullopt);
    EXPECT_EQ(bearer_key("Bearerabc"), std::nullopt);
    EXPECT_EQ(bearer_key(""), std::nullopt);
}

TEST(DeviceRules, LoadoutChangesAreValidatedMemberByMember)
{
    struct Case {
        char const* body;
        bool valid;
    };
    Case const cases[] = {
        { R"({"hue":200,"size":1.1,"form":"arms","petName":"Bo"})", true },
        { R"({"hue":0,"size":0.85,"form":"blob"})", true },
        { R"({"hue":359.5,"size":1.35,"form":"legs","petName":null})", true },
        { R"({"hue":360,"size":1,"form":"blob"})", false },
        { R"({"hue":-1,"size":1,"form":"blob"})", false },
        { R"({"hue":"200","size":1,"form":"blob"})", false },
        { R"({"hue":200,"size":2,"form":"blob"})", false },
        { R"({"hue":200,"size":0.5,"form":"blob"})", false },
        { R"({"hue":200,"form":"blob"})", false },
        { R"({"hue":200,"size":1,"form":"wings"})", false },
        { R"({"hue":200,"size":1,"form":"Blob"})", false },
        { R"({"hue":200,"size":1,"form":"blob","petName":5})", false },
        { R"({"hue":200,"size":1,"form":"blob","petName":"a\u0007b"})", false },
        { R"({"hue":200,"size":1e999,"form":"blob"})", false },
        { R"([200,1,"blob"])", false },
        { "not json", false },
        { "", false },
    };
    for (auto const& [body, valid] : cases)
        EXPECT_EQ(std::holds_alternative<LoadoutChange>(parse_loadout_change(body)), valid) << body;
}

TEST(DeviceRules, PetNamesAreTrimmedBoundedAndPlainUtf8)
{
    // Keeps two outcomes apart: nullopt means the whole change was refused, "(none)" that it was
    // accepted without a name. The name goes into the JSON unescaped, so it must not hold quotes
    // or backslashes.
    auto name_of = [](std::string const& name) -> std::optional<std::string> {
        auto change = parse_loadout_change(R"({"hue":1,"size":1,"form":"blob","petName":")" + name + "\"}");
        if (auto const* parsed = std::get_if<LoadoutChange>(&change))
            return parsed->pet_name.value_or("(none)");
        return std::nullopt;
    };
    EXPECT_EQ(name_of("  Bo  "), "Bo");
    // A name of spaces only is trimmed to nothing and then treated as absent, not as an error.
    EXPECT_EQ(name_of("   "), "(none)");
    EXPECT_EQ(name_of("Mip\xc3\xb6"), "Mip\xc3\xb6");
    EXPECT_EQ(name_of(std::string(64, 'n')), std::string(64, 'n'));
    // One over the limit of 64 refuses the change; the name is not cut to fit.
    EXPECT_EQ(name_of(std::string(65, 'n')), std::nullopt);
    EXPECT_EQ(name_of("\xc3"), std::nullopt); // cut in the middle of a character
    EXPECT_EQ(name_of("\xc0\xaf"), std::nullopt); // overlong form of "/"
    EXPECT_EQ(name_of("\xed\xa0\x80"), std::nullopt); // a lone surrogate
}

TEST(SiteOrigins, HostsAreTheLoopbackNamesWithThePort)
{
    SiteOrigins origins(3004);
    for (auto host : { "localhost:3004", "LOCALHOST:3004", "127.0.0.1:3004", "[::1]:3004" })
        EXPECT_TRUE(origins.serves_host(host)) << host;
    for (auto host : { "", "localhost", "localhost:3005", "evil.example:3004", "127.0.0.2:3004", "localhost.:3004" })
        EXPECT_FALSE(origins.serves_host(host)) << host;
    // Clients leave out port 80 in the Host header because it is the HTTP default, so there the
    // bare name must match.
    EXPECT_TRUE(SiteOrigins(80).serves_host("localhost"));
}

TEST(SiteOrigins, CallersAreThePetTheSiteOrStrangers)
{
    using Caller = SiteOrigins::Caller;
    SiteOrigins origins(3004);
    // A request without an origin gets a value of its own and is not counted as foreign.
    EXPECT_EQ(origins.caller(""), Caller::unnamed);
    for (auto origin : { "mipo://localhost", "http://zindra-mipo.localhost", "HTTP://Zindra-Mipo.localhost" })
        EXPECT_EQ(origins.caller(origin), Caller::pet) << origin;
    EXPECT_EQ(origins.caller("http://localhost:3004"), Caller::site);
    EXPECT_EQ(origins.caller("http://[::1]:3004"), Caller::site);
    // Scheme, host and port must all match: a different port, https for http or a subdomain in
    // front is enough to be foreign. Browsers send the literal "null" for opaque origins.
    for (auto origin :
        { "null", "http://localhost:3005", "https://localhost:3004", "http://evil.example", "mipo://evil",
            "https://zindra-mipo.localhost", "http://zindra-mipo.localhost:8080", "http://evil.zindra-mipo.localhost" })
        EXPECT_EQ(origins.caller(origin), Caller::foreign) << origin;
}

TEST(SiteOptions, CommandLineIsReadWithinBounds)
{
    auto parse = [](std::vector<std::string_view> args) { return parse_site_options(args); };
    // std::get throws when parsing gave another alternative, which fails the test. An empty
    // command line yields the defaults.
    auto options = std::get<SiteOptions>(parse({}));
    EXPECT_EQ(options.port, 3004);
    EXPECT_EQ(options.hold_cap.count(), 9000);
    EXPECT_EQ(options.max_held, 1000u);

    // Port 0 is accepted, while 0 is refused for the other numeric options.
    options
        = std::get<SiteOptions>(parse({ "--port", "0", "--data", "/tmp/x", "--hold-cap-ms", "50", "--max-held", "3" }));
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.data_folder, "/tmp/x");
    EXPECT_EQ(options.hold_cap.count(), 50);
    EXPECT_EQ(options.max_held, 3u);

    // As `--parent 0` is refused below, 0 can only mean that no parent was given.
    EXPECT_EQ(options.parent, 0);
    EXPECT_EQ(std::get<SiteOptions>(parse({ "--parent", "4242" })).parent, 4242);

    EXPECT_TRUE(std::holds_alternative<ShowUsage>(parse({ "--help" })));
    // 9001 is one above the default hold cap of 9000, which is therefore also its maximum. "80x"
    // shows that the whole argument must be a number, not just its start.
    std::vector<std::vector<std::string_view>> const refused = {
        { "--port" },
        { "--port", "65536" },
        { "--port", "-1" },
        { "--port", "80x" },
        { "--hold-cap-ms", "9001" },
        { "--hold-cap-ms", "0" },
        { "--max-held", "0" },
        { "--parent", "0" },
        { "--data", "" },
        { "--verbose" },
    };
    // A refusal comes back as a string. Rows need at least one argument, because args[0] labels
    // the failure.
    for (auto const& args : refused)
        EXPECT_TRUE(std::holds_alternative<std::string>(parse(args))) << args[0];
}

}
}
