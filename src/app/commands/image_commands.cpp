#include "app/commands/commands.hpp"
#include "platform/image_codec.hpp"
#include "shell/shell.hpp"

#include <fstream>
#include <iterator>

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

uint32_t add_decoded(ResourceTable& resources, std::span<const uint8_t> bytes)
{
    auto image = decode_image(bytes);
    if (!image)
        throw CommandError("not an image");
    return hold(resources, std::move(*image));
}

}

void add_image_commands(CommandTable& table, CommandContext& context)
{
    ResourceTable& resources = context.shell.resources();
    table["image.new"]
        = { { { "rgba", ArgType::Bytes }, { "width", ArgType::Integer }, { "height", ArgType::Integer } },
              [&resources](Json const& args) {
                  auto width = args["width"].get<long long>(), height = args["height"].get<long long>();
                  auto rgba = bytes_of(args["rgba"]);
                  if (width <= 0 || height <= 0 || static_cast<size_t>(width * height * 4) != rgba.size())
                      throw CommandError("the pixels do not match the size");
                  return Json(hold(resources,
                      Image { static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(rgba) }));
              } };
    table["image.from_bytes"] = { { { "bytes", ArgType::Bytes } },
        [&resources](Json const& args) { return Json(add_decoded(resources, bytes_of(args["bytes"]))); } };
    table["image.from_path"] = { { { "path", ArgType::String } }, [&resources](Json const& args) {
                                    std::ifstream in(args["path"].get<std::string>(), std::ios::binary);
                                    if (!in)
                                        throw CommandError("cannot read the image file");
                                    std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), {} };
                                    return Json(add_decoded(resources, bytes));
                                } };
    table["image.rgba"] = { { { "rid", ArgType::Integer } },
        [&resources](Json const& args) { return Json(image_arg(resources, args["rid"]).rgba); } };
    table["image.size"] = { { { "rid", ArgType::Integer } }, [&resources](Json const& args) {
                               auto const& image = image_arg(resources, args["rid"]);
                               return Json { { "width", image.width }, { "height", image.height } };
                           } };
}

}
