#include "app/commands/commands.hpp"
#include "app/resources.hpp"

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

Image const& image_of(ResourceTable const& resources, Json const& args)
{
    if (auto const* image = resources.image(args["rid"].get<uint32_t>()))
        return *image;
    throw CommandError("no image with that id");
}

uint32_t add_decoded(ResourceTable& resources, std::span<const uint8_t> bytes)
{
    auto image = decode_image(bytes);
    if (!image)
        throw CommandError("not an image");
    return resources.add(std::move(*image));
}

}

void add_image_commands(CommandTable& table, CommandContext& context)
{
    ResourceTable& resources = context.resources;
    table["image.new"]
        = { { { "rgba", ArgType::Bytes }, { "width", ArgType::Integer }, { "height", ArgType::Integer } },
              [&resources](Json const& args) {
                  auto width = args["width"].get<long long>(), height = args["height"].get<long long>();
                  auto rgba = bytes_of(args["rgba"]);
                  if (width <= 0 || height <= 0 || static_cast<size_t>(width * height * 4) != rgba.size())
                      throw CommandError("the pixels do not match the size");
                  return Json(
                      resources.add({ static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(rgba) }));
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
        [&resources](Json const& args) { return Json(image_of(resources, args).rgba); } };
    table["image.size"] = { { { "rid", ArgType::Integer } }, [&resources](Json const& args) {
                               auto const& image = image_of(resources, args);
                               return Json { { "width", image.width }, { "height", image.height } };
                           } };
    table["resources.close"] = { { { "rid", ArgType::Integer } }, [&resources](Json const& args) {
                                    resources.close(args["rid"].get<uint32_t>());
                                    return Json();
                                } };
}

}
