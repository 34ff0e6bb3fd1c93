#pragma once

#include <objbase.h>

namespace mipo {

// COM on the calling thread for the length of one call. The main thread normally has it already
// (the webview needs it), and then this only counts up and down.
class ComScope {
public:
    ComScope()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
    }
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComScope(ComScope const&) = delete;
    ComScope& operator=(ComScope const&) = delete;

    // RPC_E_CHANGED_MODE means COM is up in the other threading model, which serves as well.
    bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

}
