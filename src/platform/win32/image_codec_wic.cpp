// Images through the Windows Imaging Component, which reads every format the system knows.
#include "platform/image_codec.hpp"
#include "platform/win32/com_scope.hpp"

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <limits>

namespace mipo {

using Microsoft::WRL::ComPtr;

std::optional<Image> decode_image(std::span<const uint8_t> bytes)
{
    ComScope com;
    if (!com.usable() || bytes.empty() || bytes.size() > std::numeric_limits<DWORD>::max())
        return std::nullopt;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    // The stream reads the caller's bytes in place; they outlive every object here.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))
        || FAILED(factory->CreateStream(&stream))
        || FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))
        || FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder))
        || FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)))
        return std::nullopt;
    // The size is checked before any pixel is decoded, so a small file cannot ask for a huge image.
    auto size = rgba_size(width, height);
    if (!size)
        return std::nullopt;
    ComPtr<IWICFormatConverter> converter;
    // Straight (not premultiplied) alpha, red first, as the program holds images.
    if (FAILED(factory->CreateFormatConverter(&converter))
        || FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
            WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    Image image { width, height, std::vector<uint8_t>(*size) };
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(*size), image.rgba.data())))
        return std::nullopt;
    return image;
}

}
