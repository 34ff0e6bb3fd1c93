/*
 * Turns an icon handle into Base64 text in memory, without a temporary file. The public function
 * makes the imaging factory, a bitmap copied from the icon and a growable memory stream; the
 * helper writes a PNG into that stream and then encodes the stream's bytes. Any failing step gives
 * an empty result, and the smart pointers release what was made so far.
 */
#include "platform/win32/icon_png.hpp"

#include <objbase.h>
#include <wincodec.h>
#include <wincrypt.h>
#include <wrl/client.h>

namespace mipo {

using Microsoft::WRL::ComPtr;

namespace {

std::optional<std::string> encode_png(IWICImagingFactory& factory, IWICBitmapSource& source, IStream& stream)
{
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    UINT width = 0;
    UINT height = 0;
    // A variable, not a constant, because SetPixelFormat may write back the nearest format that
    // the encoder supports.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // The order matters: the frame is set up before it gets pixels, and the frame is committed
    // before the encoder, which completes the PNG.
    if (FAILED(factory.CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))
        || FAILED(encoder->Initialize(&stream, WICBitmapEncoderNoCache))
        || FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr))
        || FAILED(source.GetSize(&width, &height)) || FAILED(frame->SetSize(width, height))
        || FAILED(frame->SetPixelFormat(&format)) || FAILED(frame->WriteSource(&source, nullptr))
        || FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return std::nullopt;

    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(&stream, &memory)))
        return std::nullopt;
    // The memory block can be larger than what was written, so the length comes from the stream.
    STATSTG stat {};
    if (FAILED(stream.Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > MAXDWORD)
        return std::nullopt;
    auto size = static_cast<DWORD>(stat.cbSize.QuadPart);
    auto const* png = static_cast<BYTE const*>(GlobalLock(memory));
    if (!png)
        return std::nullopt;
    std::optional<std::string> text;
    DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // The first call only measures, counting the terminating null; the second sets the length
    // without it, so the resize drops that null.
    if (CryptBinaryToStringA(png, size, flags, nullptr, &length)) {
        std::string base64(length, '\0');
        if (CryptBinaryToStringA(png, size, flags, base64.data(), &length)) {
            base64.resize(length);
            text = std::move(base64);
        }
    }
    GlobalUnlock(memory);
    return text;
}

}

std::optional<std::string> icon_to_png_base64(HICON icon)
{
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<IStream> stream;
    // TRUE makes the stream own its memory, which goes with the last reference.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))
        || FAILED(factory->CreateBitmapFromHICON(icon, &bitmap))
        || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return std::nullopt;
    return encode_png(*factory.Get(), *bitmap.Get(), *stream.Get());
}

}
