/*
 * Serves the UI's files from a table in memory: load_asset finds the entry, decompresses it afresh
 * on each call and pairs the body with a type chosen from the path's ending; an unknown path
 * yields nothing, while damaged data throws.
 */
#include "core/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace mipo {

namespace {

std::string decompress(std::span<const unsigned char> data)
{
    std::string out;
    auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t available_in = data.size();
    const uint8_t* next_in = data.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // All input is given at once, so the loop repeats only for output: 20000 bytes leave as 16384
    // and then 3616. A result asking for more input means a cut-off stream and ends in the throw
    // below.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        char buffer[16384];
        size_t available_out = sizeof buffer;
        auto* next_out = reinterpret_cast<uint8_t*>(buffer);
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(buffer, sizeof buffer - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS)
        throw std::runtime_error("corrupt embedded asset");
    return out;
}

}

std::string_view mime_type_of(std::string_view path)
{
    struct Kind {
        std::string_view suffix, mime;
    };
    static constexpr Kind kinds[] = {
        { ".html", "text/html" },
        { ".css", "text/css" },
        { ".js", "text/javascript" },
        { ".svg", "image/svg+xml" },
        { ".png", "image/png" },
        { ".json", "application/json" },
    };
    for (auto const& kind : kinds) {
        if (path.ends_with(kind.suffix))
            return kind.mime;
    }
    return "application/octet-stream";
}

std::optional<Asset> load_asset(std::span<const AssetEntry> table, std::string_view path)
{
    // Replaced before the type is chosen, so that the root is served as text/html.
    if (path.empty() || path == "/")
        path = "/index.html";
    auto it = std::ranges::find(table, path, &AssetEntry::path);
    if (it == table.end())
        return std::nullopt;
    return Asset { decompress(it->compressed), mime_type_of(path) };
}

}
