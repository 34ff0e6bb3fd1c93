/*
 * Lets the page create images and read them back through ids. Raw pixels, encoded bytes and files
 * all end in hold, which stores the image in the shell's resource table and answers its id; the
 * last two are decoded on the way. The reading commands take that id back through image_arg.
 * Handlers capture the table by reference, so the shell must outlive them.
 */
#include "app/commands/commands.hpp"
#include "platform/image_codec.hpp"
#include "platform/small_file.hpp"
#include "shell/shell.hpp"

namespace mipo {

namespace {

std::vector<uint8_t> bytes_of(Json const& array)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(array.size());
    for (auto const& b : array)
        bytes.push_back(b.get<uint8_t>());
    return bytes;
}

// Shared end of the byte and file commands. The decoded image is moved into the table, and hold
// can still throw here if the table is full.
uint32_t add_decoded(ResourceTable& resources, std::span<const uint8_t> bytes)
{
    auto image = decode_image(bytes);
    if (!image)
        throw CommandError("not an image, or one larger than " + std::to_string(max_image_side) + " pixels a side");
    return hold(resources, std::move(*image));
}

}

void add_image_commands(CommandTable& table, CommandContext& context)
{
    ResourceTable& resources = context.shell.resources();
    table["image.new"] = { { { "rgba", ArgType::Bytes }, { "width", ArgType::Integer },
                               { "height", ArgType::Integer } },
        [&resources](Json const& args) {
            // Read as signed, so that a negative side is refused below; cast straight to uint64_t,
            // -1 would turn into a huge width.
            auto width = args["width"].get<long long>(), height = args["height"].get<long long>();
            if (width <= 0 || height <= 0)
                throw CommandError("an image needs a width and a height");
            auto size = rgba_size(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
            if (!size)
                throw CommandError("an image may have at most " + std::to_string(max_image_side) + " pixels a side");
            // Compared before bytes_of runs, so an array of the wrong length is refused without
            // being copied.
            if (args["rgba"].size() != *size)
                throw CommandError("the pixels do not match the size");
            return Json(hold(resources,
                Image { static_cast<uint32_t>(width), static_cast<uint32_t>(height), bytes_of(args["rgba"]) }));
        } };
    table["image.from_bytes"] = { { { "bytes", ArgType::Bytes } },
        [&resources](Json const& args) { return Json(add_decoded(resources, bytes_of(args["bytes"]))); } };
    table["image.from_path"] = { { { "path", ArgType::String } }, [&resources](Json const& args) {
                                    // The size limit goes to the reader itself, so a file over it
                                    // fails here and never reaches the decoder.
                                    auto file
                                        = read_small_regular_file(args["path"].get<std::string>(), max_image_file_size);
                                    if (!file.bytes)
                                        throw CommandError("cannot read the image file: " + file.error);
                                    return Json(add_decoded(resources, *file.bytes));
                                } };
    table["image.rgba"] = { { { "rid", ArgType::Integer } }, [&resources](Json const& args) {
                               auto const& image = image_arg(resources, args["rid"]);
                               // Checked before the pixels leave, since the page pairs them with
                               // the sides it gets separately from image.size.
                               if (!is_consistent(image))
                                   throw CommandError("the image's pixels do not match its size");
                               // The pixels are copied into a JSON value, so the answer does not
                               // depend on the table keeping the image.
                               return Json(image.rgba);
                           } };
    table["image.size"] = { { { "rid", ArgType::Integer } }, [&resources](Json const& args) {
                               auto const& image = image_arg(resources, args["rid"]);
                               return Json { { "width", image.width }, { "height", image.height } };
                           } };
}

}
