#pragma once

#include <windows.h>

namespace mipo::stand_in_view {

// The view that stands in for WebView2 where its SDK is not at hand. It shows nothing, and the
// pet's bridge is reached from another program instead of a document, so that tests drive the
// whole program as the page would: a WM_COPYDATA message to the view window (a child of the pet
// window, of class `window_class`) with `request` as its tag, the request's UTF-8 text as its
// data and the sender's window as its wParam. The answer comes back to that window the same way,
// tagged `answer`; the scripts that would run in the page (the window events) follow it, tagged
// `script`.
inline constexpr wchar_t window_class[] = L"ZindraMipoStandInView";
inline constexpr ULONG_PTR request = 1;
inline constexpr ULONG_PTR answer = 2;
inline constexpr ULONG_PTR script = 3;

}
