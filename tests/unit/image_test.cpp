// Images as the program holds them: the sizes it accepts, scaling to an icon's size, decoding and
// encoding within those sizes, reading an image file that a page names, and the image commands
// and icons of menus and trays built on these.
#include "core/image.hpp"
#include "platform/image_codec.hpp"
#include "platform/small_file.hpp"
#include "test_host.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

namespace mipo {
namespace {

// A side that fits in 32 bits although the byte count of its square does not fit in 64: 2^31 x
// 2^31 x 4 is 2^64, which wraps to 0.
constexpr uint64_t big = uint64_t { 1 } << 31;

// The expected size is width x height x 4 bytes, so the largest image, 4096 x 4096, takes 64 MiB.
// A zero side or one above 4096 gives no size at all, whatever the other side is.
TEST(Image, SizesAreCappedAndTheirProductCannotOverflow)
{
    struct Case {
        uint64_t width, height;
        std::optional<size_t> size;
    };
    Case const cases[] = {
        { 1, 1, 4 },
        { 4096, 1, 16384 },
        { 4096, 4096, size_t { 64 } << 20 },
        { 0, 1, std::nullopt },
        { 1, 0, std::nullopt },
        { 4097, 1, std::nullopt },
        { 1, 4097, std::nullopt },
        // Products that wrap in 32 or 64 bits to a small number, even to none at all.
        { 65536, 65537, std::nullopt },
        { big, big, std::nullopt },
        { UINT64_MAX, UINT64_MAX, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(rgba_size(c.width, c.height), c.size);
    }
}

// The buffer lengths are picked to match what a wrapped product would give. 65536 x 65537 is 2^32
// + 65536 pixels, which 32 bits cut to 65536, or 256 KiB at four bytes each. The empty image has a
// buffer that agrees with its zero sides and is still refused, and 4097 x 1 has the right length,
// so only the limit on a side can refuse it.
TEST(Image, IsConsistentOnlyWhenTheBufferHoldsExactlyItsPixels)
{
    struct Case {
        char const* what;
        Image image;
        bool consistent;
    };
    Case const cases[] = {
        { "2 x 2", { 2, 2, std::vector<uint8_t>(16) }, true },
        { "a byte short", { 2, 2, std::vector<uint8_t>(15) }, false },
        { "a byte over", { 2, 2, std::vector<uint8_t>(17) }, false },
        { "empty", {}, false },
        { "65536 x 65537 over 256 KiB", { 65536, 65537, std::vector<uint8_t>(256 * 1024) }, false },
        { "2^31 x 2^31 over nothing", { uint32_t(big), uint32_t(big), {} }, false },
        { "a whole buffer, a side too long", { 4097, 1, std::vector<uint8_t>(4097 * 4) }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_consistent(c.image), c.consistent);
    }
}

Image filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> pixel)
{
    // The width is widened first so that the product is not computed in 32 bits.
    Image image { width, height, std::vector<uint8_t>(size_t { width } * height * 4) };
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = pixel[i % 4];
    return image;
}

// The tighter of the two box ratios scales both sides, and a ratio above 1 is not applied. For 17
// x 16 in a 16 x 16 box the width decides: 16 x 16 / 17 is about 15.06, so the height becomes 15.
// For 100 x 10 in 20 x 50 the ratio is 20 / 100, which gives 20 x 2.
TEST(Image, ScalesToFitABoxKeepingProportions)
{
    struct Case {
        uint32_t width, height, box_width, box_height;
        uint32_t out_width, out_height;
    };
    Case const cases[] = {
        // Already small: kept as it is.
        { 16, 16, 16, 16, 16, 16 },
        { 8, 4, 16, 16, 8, 4 },
        { 1, 1, 64, 64, 1, 1 },
        { 64, 32, 16, 16, 16, 8 },
        { 32, 64, 16, 16, 8, 16 },
        { 17, 16, 16, 16, 16, 15 },
        { 200, 100, 64, 64, 64, 32 },
        { 3, 2, 2, 2, 2, 1 },
        // Long and thin: the short side keeps one pixel.
        { 4096, 1, 16, 16, 16, 1 },
        { 1, 4096, 16, 16, 1, 16 },
        { 100, 3, 16, 16, 16, 1 },
        { 4096, 4096, 64, 64, 64, 64 },
        // A box that is not square.
        { 64, 64, 64, 32, 32, 32 },
        { 100, 10, 20, 50, 20, 2 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.box_width)
            + " x " + std::to_string(c.box_height));
        auto out = scaled_to_fit(filled(c.width, c.height, { 10, 20, 30, 255 }), c.box_width, c.box_height);
        EXPECT_EQ(out.width, c.out_width);
        EXPECT_EQ(out.height, c.out_height);
        ASSERT_TRUE(is_consistent(out));
        // One colour stays that colour whatever the scale.
        EXPECT_EQ(out.rgba, filled(c.out_width, c.out_height, { 10, 20, 30, 255 }).rgba);
    }
}

// Colours are weighted by alpha, while alpha itself is a plain average. In the first case (10 +
// 30) / 2 gives 20 and (100 + 200) / 2 gives 150. Black and white average to 127.5, which rounds
// up to 128. In the half transparent case the red stays 200, since the blue pixel has weight 0; an
// unweighted mean would give 100 red and some blue. With no weight at all the result is all zeros.
TEST(Image, ScalingAveragesThePixelsEachNewPixelCovers)
{
    struct Case {
        char const* what;
        Image image;
        uint32_t box;
        std::vector<int> rgba;
    };
    Case const cases[] = {
        { "left half and right half",
            { 4, 1, { 10, 20, 30, 255, 30, 40, 50, 255, 100, 100, 100, 255, 200, 200, 200, 255 } }, 2,
            { 20, 30, 40, 255, 150, 150, 150, 255 } },
        { "black and white", { 2, 2, { 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255 } }, 1,
            { 128, 128, 128, 255 } },
        // A transparent pixel lends no colour, only its transparency.
        { "half transparent", { 2, 1, { 200, 0, 0, 255, 0, 0, 255, 0 } }, 1, { 200, 0, 0, 128 } },
        { "all transparent", { 2, 1, { 200, 0, 0, 0, 0, 0, 255, 0 } }, 1, { 0, 0, 0, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = scaled_to_fit(c.image, c.box, c.box);
        EXPECT_EQ(std::vector<int>(out.rgba.begin(), out.rgba.end()), c.rgba);
    }
}

// A refusal shows as a returned image that is not consistent, so a caller has to check the result
// with is_consistent(). The first two calls pass a buffer that does not match the sides; the last
// passes a good image and a box of no width.
TEST(Image, ScalingRefusesAnInconsistentImageOrAnEmptyBox)
{
    EXPECT_FALSE(is_consistent(scaled_to_fit({ 65536, 65537, std::vector<uint8_t>(256 * 1024) }, 16, 16)));
    EXPECT_FALSE(is_consistent(scaled_to_fit({ 2, 2, std::vector<uint8_t>(15) }, 16, 16)));
    EXPECT_FALSE(is_consistent(scaled_to_fit(filled(2, 2, { 1, 2, 3, 4 }), 0, 16)));
}

// A PNG written by hand, so that it can claim any size: 8-bit RGBA rows of one colour, held in
// uncompressed deflate blocks. Without pixels it is only the header with its claim.
std::string png_of(uint32_t width, uint32_t height, bool with_pixels = true)
{
    // CRC-32 worked out bit by bit, low bit first. `0u - (value & 1)` is all ones when the low bit
    // is set and zero otherwise, so the polynomial is mixed in only when a set bit is shifted out.
    auto crc = [](std::string_view bytes) {
        uint32_t value = 0xffffffffu;
        for (unsigned char b : bytes) {
            value ^= b;
            for (int k = 0; k < 8; ++k)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1)));
        }
        return ~value;
    };
    // PNG stores its integers with the most significant byte first.
    auto be32 = [](uint32_t v) { return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) }; };
    // The checksum covers the type and the data but not the length in front of them. A decoder may
    // reject a chunk whose checksum is wrong, and then a refusal would say nothing about the
    // image's size.
    auto chunk = [&](std::string const& type, std::string const& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    std::string raw;
    // Without pixels `raw` stays empty, so a claim of 100000 x 100000 costs no memory here.
    for (uint32_t y = 0; y < height && with_pixels; ++y) {
        // Each row starts with its filter byte, 0 for unfiltered. It is appended as a character,
        // because the string literal "\0" would append nothing.
        raw += '\0';
        for (uint32_t x = 0; x < width; ++x)
            raw += std::string { char(10), char(200), char(30), char(255) };
    }
    std::string zlib = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty data still gets the final block that a deflate stream
    // must end with.
    do {
        // A stored block keeps its length in 16 bits, so longer data is split into blocks of at
        // most 65535 bytes.
        size_t length = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + length == raw.size();
        // The lowest bit marks the last block, and the zero bits above it say that the data is
        // stored uncompressed.
        zlib += char(last ? 1 : 0);
        // The length goes low byte first, followed by its complement. A 2 x 3 image has three rows
        // of 1 + 8 bytes, 27 in all, written as 1b 00 e4 ff.
        zlib += std::string { char(length), char(length >> 8), char(~length), char(~length >> 8) };
        zlib += raw.substr(at, length);
        at += length;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, which closes the zlib stream: `a` is 1 plus the sum of
    // the bytes and `b` is the sum of the successive values of `a`, both modulo 65521. `b` takes
    // the upper half of the result.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    zlib += be32((b << 16) | a);
    // The five bytes after the sides are the bit depth 8, the colour type 6 for RGBA, and zeros
    // for the standard compression, the standard filtering and no interlacing.
    std::string header = be32(width) + be32(height) + std::string { 8, 6, 0, 0, 0 };
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

std::span<const uint8_t> bytes_of(std::string const& text)
{
    // The span only points into the string, so the string must outlive it; passing a temporary is
    // fine only within the same full expression.
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

// The files one pixel past the limit are otherwise well formed, with all their pixels and correct
// checksums, so their size is the only ground for refusing them.
TEST(ImageCodec, DecodesOnlyImagesWithinTheCap)
{
    struct Case {
        char const* what;
        std::string bytes;
        bool decoded;
    };
    Case const cases[] = {
        { "2 x 3", png_of(2, 3), true },
        { "as wide as allowed", png_of(4096, 1), true },
        { "as tall as allowed", png_of(1, 4096), true },
        { "a pixel too wide", png_of(4097, 1), false },
        { "a pixel too tall", png_of(1, 4097), false },
        // Refused on its header's claim, before any room for its pixels is made.
        { "claims 100000 x 100000", png_of(100000, 100000, false), false },
        { "not an image", "GIF? no, just text", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = decode_image(bytes_of(c.bytes));
        EXPECT_EQ(image.has_value(), c.decoded);
        // The expectation above does not end the test, so this skips both an image that failed to
        // decode and one that decoded against expectation.
        if (!image || !c.decoded)
            continue;
        ASSERT_TRUE(is_consistent(*image));
        // One pixel is enough, as png_of() gives them all the same colour.
        EXPECT_EQ(
            std::vector<int>(image->rgba.begin(), image->rgba.begin() + 4), (std::vector<int> { 10, 200, 30, 255 }));
    }
}

TEST(ImageCodec, EncodesOnlyConsistentImages)
{
    Image small { 3, 2, {} };
    // The 24 bytes are 3 x 2 pixels of four channels. The values run from 0 to 230 without
    // wrapping, so each byte is different and a swapped channel or row would show. The alpha
    // values are below 255, so partly transparent pixels have to survive the round trip unchanged
    // as well.
    for (int i = 0; i < 24; ++i)
        small.rgba.push_back(uint8_t(i * 10));
    auto png = encode_png(small);
    ASSERT_TRUE(png);
    auto back = decode_image(bytes_of(*png));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, small.rgba);

    // These fail for different reasons: a product that wraps to the buffer's length, a buffer one
    // byte short, a side past the limit with a buffer that fits, and an image with nothing in it.
    Image const refused[] = {
        { 65536, 65537, std::vector<uint8_t>(256 * 1024) },
        { 2, 2, std::vector<uint8_t>(15) },
        { 4097, 1, std::vector<uint8_t>(4097 * 4, 255) },
        {},
    };
    for (auto const& image : refused) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        EXPECT_FALSE(encode_png(image));
    }
}

// A fresh folder under the system's temporary folder, removed with the object.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp() needs the six X characters at the end and replaces them in place, so the path
        // is taken from the pattern only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "mipo-image-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(ImageFile, ReadsOnlySmallRegularFiles)
{
    TempFolder folder;
    auto png = png_of(2, 2);
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before anything reads it.
    std::ofstream(folder.path / "small.png", std::ios::binary) << png;
    std::ofstream(folder.path / "empty");
    // Sparse files: their size costs no disk.
    auto sized = [&](char const* name, uintmax_t size) {
        auto path = folder.path / name;
        // resize_file() works only on a file that exists, so an empty one is made first.
        std::ofstream(path).close();
        std::filesystem::resize_file(path, size);
        return path.string();
    };
    // The two files lie on either side of the limit: a file of exactly max_image_file_size bytes
    // is still read, and one byte more is refused.
    auto at_cap = sized("at-cap", max_image_file_size);
    auto over_cap = sized("over-cap", max_image_file_size + 1);
    // Without this check a failed mkfifo() would show up later as a misleading "no such file".
    ASSERT_EQ(mkfifo((folder.path / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder");

    struct Case {
        std::string path;
        std::optional<size_t> size; // nothing when refused
        std::string error;
    };
    Case const cases[] = {
        { (folder.path / "small.png").string(), png.size(), "" },
        { (folder.path / "empty").string(), 0, "" },
        { at_cap, max_image_file_size, "" },
        { over_cap, std::nullopt, "larger than" },
        // Endless, or blocking until a writer comes: never read at all.
        { "/dev/zero", std::nullopt, "not a regular file" },
        { (folder.path / "fifo").string(), std::nullopt, "not a regular file" },
        { (folder.path / "folder").string(), std::nullopt, "not a regular file" },
        { (folder.path / "missing.png").string(), std::nullopt, "no such file" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto file = read_small_regular_file(c.path, max_image_file_size);
        EXPECT_EQ(file.bytes.has_value(), c.size.has_value()) << file.error;
        // Bytes that arrive for a file that should be refused take neither branch, since the
        // comparison above has already failed the test. The error is matched by a fragment, so the
        // rest of its wording may change.
        if (file.bytes && c.size) {
            EXPECT_EQ(file.bytes->size(), *c.size);
        } else if (!file.bytes) {
            EXPECT_NE(file.error.find(c.error), std::string::npos) << file.error;
        }
    }
    // The table compares lengths only; this compares the content byte for byte.
    auto small = read_small_regular_file((folder.path / "small.png").string(), max_image_file_size);
    ASSERT_TRUE(small.bytes);
    EXPECT_EQ(std::string(small.bytes->begin(), small.bytes->end()), png);
}

// Opaque white pixels for image.new.
Json white_pixels(uint64_t count) { return Json(std::vector<uint8_t>(count * 4, 255)); }

TEST(ImageCommands, NewRefusesSizesItsPixelsCannotHave)
{
    TestHost host;
    struct Case {
        char const* what;
        // Signed and 64 bits wide, so that a case can hold negative sides as well as 2^31.
        long long width, height;
        Json rgba;
    };
    // Most of the pixel arrays fit what a careless product would ask for. -1 x -4 is 4, just the
    // four pixels given, so each side has to be checked and not only the product. 40000 x 1 and
    // 4097 x 1 come with all their pixels and fail on the side alone.
    Case const refused[] = {
        // Sizes whose product wraps around, in 64 or in 32 bits, to the length given.
        { "2^31 x 2^31 over nothing", 1ll << 31, 1ll << 31, Json::array() },
        { "65536 x 65537 over 256 KiB", 65536, 65537, white_pixels(65536) },
        { "40000 x 1", 40000, 1, white_pixels(40000) },
        { "a side past the cap", 4097, 1, white_pixels(4097) },
        { "a byte short", 2, 2, Json(std::vector<uint8_t>(15, 255)) },
        { "no width", 0, 1, Json::array() },
        { "negative sides", -1, -4, white_pixels(4) },
    };
    for (auto const& c : refused) {
        SCOPED_TRACE(c.what);
        host.error("image.new", { { "rgba", c.rgba }, { "width", c.width }, { "height", c.height } });
    }
    // The widest image allowed is accepted. Its answer is the `rid` by which the later commands
    // find the image, and the pixels read back through it must equal those sent.
    auto rid = host.value("image.new", { { "rgba", white_pixels(4096) }, { "width", 4096 }, { "height", 1 } });
    EXPECT_EQ(host.value("image.size", { { "rid", rid } }), Json::parse(R"({"width": 4096, "height": 1})"));
    EXPECT_EQ(host.value("image.rgba", { { "rid", rid } }), white_pixels(4096));
}

// The error fragments are those that read_small_regular_file() gives in the test of files above,
// plus one for a file that is read but does not decode. All the paths except /dev/zero end in
// .png, so a file's name cannot be what decides.
TEST(ImageCommands, FromPathAnswersAtOnceForAnythingButASmallImageFile)
{
    TempFolder folder;
    std::ofstream(folder.path / "small.png", std::ios::binary) << png_of(2, 3);
    std::ofstream(folder.path / "text.png") << "not an image";
    auto over_cap = folder.path / "over-cap.png";
    std::ofstream(over_cap).close();
    std::filesystem::resize_file(over_cap, max_image_file_size + 1);
    ASSERT_EQ(mkfifo((folder.path / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder.png");

    struct Case {
        std::string path;
        std::string error; // empty when the image is read
    };
    Case const cases[] = {
        { (folder.path / "small.png").string(), "" },
        { (folder.path / "text.png").string(), "not an image" },
        { over_cap.string(), "larger than" },
        { "/dev/zero", "not a regular file" },
        { (folder.path / "fifo.png").string(), "not a regular file" },
        { (folder.path / "folder.png").string(), "not a regular file" },
        { (folder.path / "missing.png").string(), "no such file" },
    };
    TestHost host;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.error.empty()) {
            // Reading the size back shows that the file was decoded as well as opened: png_of()
            // made it 2 wide and 3 high.
            auto rid = host.value("image.from_path", { { "path", c.path } });
            EXPECT_EQ(host.value("image.size", { { "rid", rid } }), Json::parse(R"({"width": 2, "height": 3})"));
        } else {
            auto error = host.error("image.from_path", { { "path", c.path } });
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(ImageCommands, FromBytesRefusesImagesPastTheCap)
{
    TestHost host;
    // The command takes the file's bytes as a JSON array of numbers from 0 to 255, which is why
    // they are converted to uint8_t first.
    auto bytes = [](std::string const& png) {
        return Json { { "bytes", Json(std::vector<uint8_t>(png.begin(), png.end())) } };
    };
    auto rid = host.value("image.from_bytes", bytes(png_of(4096, 1)));
    EXPECT_EQ(host.value("image.size", { { "rid", rid } }), Json::parse(R"({"width": 4096, "height": 1})"));
    host.error("image.from_bytes", bytes(png_of(4097, 1)));
    // Only a header is sent here, yet its claim would need 40 GB of pixels.
    host.error("image.from_bytes", bytes(png_of(100000, 100000, false)));
}

TEST(ImageCommands, MenusAndTraysKeepIconsAtTheLargestSizeTheyDraw)
{
    TestHost host;
    auto image = [&](uint32_t width, uint32_t height) {
        return host.value("image.new",
            { { "rgba", white_pixels(uint64_t { width } * height) }, { "width", width }, { "height", height } });
    };
    auto menu = host.value("menu.new", Json::parse(R"({"items": [{"id": "item", "text": "Item"}]})"));
    struct Case {
        uint32_t width, height, kept_width, kept_height;
    };
    Case const cases[] = {
        { 4096, 1, 64, 1 },
        { 200, 100, 64, 32 },
        { 16, 16, 16, 16 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto icon = image(c.width, c.height);
        host.value("menu.set_icon", { { "rid", menu }, { "id", "item" }, { "icon", icon } });
        // The icon is read from the shell's own menu resource, because what counts is the size it
        // holds after the command. The same item serves all the cases, so each pass has to replace
        // the icon of the one before.
        auto const& kept = host.shell.resources().menu(menu.get<uint32_t>())->item("item").icon;
        ASSERT_TRUE(kept);
        EXPECT_EQ(std::pair(kept->width, kept->height), std::pair(c.kept_width, c.kept_height));
        EXPECT_TRUE(is_consistent(*kept));

        // The width makes the id different in each case, for example icon-4096 and icon-200, so
        // each pass creates a tray of its own.
        auto id = "icon-" + std::to_string(c.width);
        host.value("tray.new", { { "id", id }, { "icon", icon } });
        auto tray = host.shell.tray(id);
        // Stops the test before the lines below follow a missing tray or icon.
        ASSERT_TRUE(tray && tray->icon);
        EXPECT_EQ(std::pair(tray->icon->width, tray->icon->height), std::pair(c.kept_width, c.kept_height));
    }
}

}
}
