// The pet's view on Windows: Microsoft WebView2. Everything that needs the WebView2 SDK is in this
// file. The document comes from the embedded assets on a private http host that only this view
// answers; the bridge runs over web messages from that origin's top frame.
#include "shell/pet_webview_win32.hpp"

#include "core/assets.hpp"
#include "platform/known_folders.hpp"
#include "platform/system_callback.hpp"
#include "platform/win32/utf16.hpp"

#include <WebView2.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>

namespace mipo {

using Microsoft::WRL::ComPtr;

namespace {

// The private origin: a name under .localhost never leaves the machine, and every request to it
// is answered here, so nothing else can serve it.
constexpr wchar_t origin[] = L"http://zindra-mipo.localhost";
constexpr wchar_t every_address_of_origin[] = L"http://zindra-mipo.localhost/*";
// Microsoft's small installer of the runtime, which fetches the current version.
constexpr char runtime_installer[] = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

std::string missing_runtime_message(std::string_view product)
{
    return std::string(product) + " needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
        + "computer.\n\nInstall it from " + runtime_installer + " and start " + std::string(product) + " again.";
}

std::string failed_runtime_message(std::string_view product, HRESULT result)
{
    char code[16];
    snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string(product) + " could not start the Microsoft Edge WebView2 Runtime (error " + code
        + ").\n\nRepair or install it from " + runtime_installer + " and start " + std::string(product) + " again.";
}

// Strings the runtime hands out are the caller's to free.
struct CoString {
    LPWSTR text = nullptr;
    ~CoString() { CoTaskMemFree(text); }
    std::wstring_view view() const { return text ? std::wstring_view(text) : std::wstring_view(); }
};

// The scheme, host and port of an address: everything before the third slash.
std::wstring_view origin_of(std::wstring_view address)
{
    auto scheme_end = address.find(L"://");
    if (scheme_end == std::wstring_view::npos)
        return {};
    auto path = address.find(L'/', scheme_end + 3);
    return address.substr(0, path);
}

// A COM object that runs a function when the runtime calls it back. The runtime calls on the
// main thread, through its message loop; the function's signature is the interface's Invoke.
template <typename Interface, typename Invoke = decltype(&Interface::Invoke)> class Handler;

template <typename Interface, typename Owner, typename... Args>
class Handler<Interface, HRESULT (Owner::*)(Args...)> final : public Interface {
public:
    Handler(IID const& iid, std::function<HRESULT(Args...)> body)
        : m_iid(iid)
        , m_body(std::move(body))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, m_iid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override
    {
        return run_system_callback([&] { return m_body(args...); });
    }

private:
    std::atomic<ULONG> m_references { 1 };
    IID m_iid;
    std::function<HRESULT(Args...)> m_body;
};

template <typename Interface, typename Body> ComPtr<Interface> handler(IID const& iid, Body&& body)
{
    ComPtr<Interface> object;
    object.Attach(new Handler<Interface>(iid, std::forward<Body>(body)));
    return object;
}

// What the view holds. The runtime's callbacks hold it weakly: one that arrives after the view
// is gone finds nothing.
struct ViewState {
    ViewState(Config const& config, PetWebview::Handlers handlers, HWND window)
        : config(config)
        , handlers(std::move(handlers))
        , window(window)
    {
    }

    Config const& config;
    PetWebview::Handlers handlers;
    HWND window;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    RECT bounds {};
    bool visible = true;
};

using WeakState = std::weak_ptr<ViewState>;

// The embedded file at the address, or a plain "not found": no address of the private host ever
// reaches the network or the disk.
HRESULT serve(ViewState& state, ICoreWebView2WebResourceRequestedEventArgs* args)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    CoString uri;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri.text)))
        return S_OK;
    std::wstring_view address = uri.view();
    std::wstring_view path = address.substr(origin_of(address).size());
    path = path.substr(0, path.find_first_of(L"?#"));
    std::optional<Asset> asset;
    if (origin_of(address) == origin && !path.empty())
        asset = load_asset(state.config.assets, utf16_to_utf8(path));
    ComPtr<IStream> body;
    if (asset)
        body.Attach(SHCreateMemStream(
            reinterpret_cast<BYTE const*>(asset->body.data()), static_cast<UINT>(asset->body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (asset && body) {
        auto headers = L"Content-Type: " + utf8_to_utf16(asset->mime_type);
        state.environment->CreateWebResourceResponse(body.Get(), 200, L"OK", headers.c_str(), &response);
    } else {
        state.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    }
    if (response)
        args->put_Response(response.Get());
    return S_OK;
}

// A bridge request counts only from the private origin. The view raises this event for its top
// frame alone; frames would need handlers of their own, which are never added.
HRESULT answer(ViewState& state, ICoreWebView2WebMessageReceivedEventArgs* args)
{
    CoString source, text;
    if (FAILED(args->get_Source(&source.text)) || origin_of(source.view()) != origin)
        return S_OK;
    if (FAILED(args->TryGetWebMessageAsString(&text.text)))
        return S_OK;
    std::string reply = state.handlers.on_request(utf16_to_utf8(text.view()));
    if (state.webview)
        state.webview->PostWebMessageAsJson(utf8_to_utf16(reply).c_str());
    return S_OK;
}

// Navigation anywhere but the private origin is refused, in the top frame and in every other.
HRESULT keep_on_origin(ICoreWebView2NavigationStartingEventArgs* args)
{
    CoString uri;
    if (FAILED(args->get_Uri(&uri.text)) || origin_of(uri.view()) != origin)
        args->put_Cancel(TRUE);
    return S_OK;
}

void configure(ViewState& state)
{
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(state.webview->get_Settings(&settings))) {
        settings->put_AreDevToolsEnabled(state.config.window.developer_tools);
        // The pet draws its own context menu; the browser's (reload, inspect…) never shows.
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_AreDefaultScriptDialogsEnabled(FALSE);
        settings->put_IsWebMessageEnabled(TRUE);
        // Settings that older runtimes lack are set where they exist.
        ComPtr<ICoreWebView2Settings3> keys;
        if (SUCCEEDED(settings.As(&keys)))
            keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        ComPtr<ICoreWebView2Settings4> autofill;
        if (SUCCEEDED(settings.As(&autofill))) {
            autofill->put_IsGeneralAutofillEnabled(FALSE);
            autofill->put_IsPasswordAutosaveEnabled(FALSE);
        }
        ComPtr<ICoreWebView2Settings5> pinch;
        if (SUCCEEDED(settings.As(&pinch)))
            pinch->put_IsPinchZoomEnabled(FALSE);
    }
    ComPtr<ICoreWebView2Controller2> colours;
    if (SUCCEEDED(state.controller.As(&colours)))
        colours->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR { 0, 0, 0, 0 });
}

void listen(std::shared_ptr<ViewState> const& shared)
{
    auto& state = *shared;
    WeakState weak = shared;
    EventRegistrationToken token;
    state.webview->AddWebResourceRequestedFilter(every_address_of_origin, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    state.webview->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler>(IID_ICoreWebView2WebResourceRequestedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                auto state = weak.lock();
                return state ? serve(*state, args) : S_OK;
            })
            .Get(),
        &token);
    state.webview->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(IID_ICoreWebView2WebMessageReceivedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                auto state = weak.lock();
                return state ? answer(*state, args) : S_OK;
            })
            .Get(),
        &token);
    auto navigation
        = handler<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler,
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return keep_on_origin(args); });
    state.webview->add_NavigationStarting(navigation.Get(), &token);
    state.webview->add_FrameNavigationStarting(navigation.Get(), &token);
    // window.open and links to new windows open nothing.
    state.webview->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler>(IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); })
            .Get(),
        &token);
    // Without its browser process the view is dead; a page process that died is started anew.
    state.webview->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler>(IID_ICoreWebView2ProcessFailedEventHandler,
            [weak](ICoreWebView2* webview, ICoreWebView2ProcessFailedEventArgs* args) {
                auto state = weak.lock();
                COREWEBVIEW2_PROCESS_FAILED_KIND kind;
                if (!state || FAILED(args->get_ProcessFailedKind(&kind)))
                    return S_OK;
                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
                    state->handlers.on_failure(failed_runtime_message(
                        state->config.identity.product_name, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED)));
                else
                    webview->Reload();
                return S_OK;
            })
            .Get(),
        &token);
}

HRESULT controller_ready(std::shared_ptr<ViewState> const& state, HRESULT result, ICoreWebView2Controller* controller)
{
    if (FAILED(result) || !controller) {
        state->handlers.on_failure(failed_runtime_message(state->config.identity.product_name, result));
        return S_OK;
    }
    state->controller = controller;
    if (FAILED(controller->get_CoreWebView2(&state->webview))) {
        state->handlers.on_failure(failed_runtime_message(state->config.identity.product_name, E_NOINTERFACE));
        return S_OK;
    }
    configure(*state);
    listen(state);
    controller->put_Bounds(state->bounds);
    controller->put_IsVisible(state->visible);
    std::wstring address = origin + utf8_to_utf16(state->config.window.url);
    state->webview->Navigate(address.c_str());
    return S_OK;
}

HRESULT environment_ready(WeakState weak, HRESULT result, ICoreWebView2Environment* environment)
{
    auto state = weak.lock();
    if (!state)
        return S_OK;
    if (FAILED(result) || !environment) {
        state->handlers.on_failure(failed_runtime_message(state->config.identity.product_name, result));
        return S_OK;
    }
    state->environment = environment;
    return environment->CreateCoreWebView2Controller(state->window,
        handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            [weak](HRESULT result, ICoreWebView2Controller* controller) {
                auto state = weak.lock();
                return state ? controller_ready(state, result, controller) : S_OK;
            })
            .Get());
}

class WebView2View final : public PetWebview {
public:
    WebView2View(HWND window, Config const& config, Handlers handlers)
        : m_state(std::make_shared<ViewState>(config, std::move(handlers), window))
    {
        CoString version;
        if (FAILED(GetAvailableCoreWebView2BrowserVersionString(nullptr, &version.text)) || !version.text) {
            m_state->handlers.on_failure(missing_runtime_message(config.identity.product_name));
            return;
        }
        // The browser's own data (cache, local storage) stays apart from the settings, in the
        // local, not the roaming, part of the profile.
        auto folder = known_folder("appLocalData", config.identity.identifier);
        // Transparent from the first frame, before the controller's colour is set.
        SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"0");
        WeakState weak = m_state;
        HRESULT result = CreateCoreWebView2EnvironmentWithOptions(nullptr, folder ? folder->c_str() : nullptr, nullptr,
            handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                [weak](HRESULT result, ICoreWebView2Environment* environment) {
                    return environment_ready(weak, result, environment);
                })
                .Get());
        if (FAILED(result))
            m_state->handlers.on_failure(failed_runtime_message(config.identity.product_name, result));
    }

    ~WebView2View() override
    {
        if (m_state->controller)
            m_state->controller->Close();
    }

    void evaluate_script(std::string const& script) override
    {
        if (m_state->webview)
            m_state->webview->ExecuteScript(utf8_to_utf16(script).c_str(), nullptr);
    }
    void fit(RECT client) override
    {
        m_state->bounds = client;
        if (m_state->controller)
            m_state->controller->put_Bounds(client);
    }
    void set_visible(bool visible) override
    {
        m_state->visible = visible;
        if (!m_state->controller)
            return;
        // Made visible again, the page resumes by itself.
        m_state->controller->put_IsVisible(visible);
        ComPtr<ICoreWebView2_3> suspendable;
        if (!visible && m_state->webview && SUCCEEDED(m_state->webview.As(&suspendable)))
            suspendable->TrySuspend(nullptr);
    }

private:
    std::shared_ptr<ViewState> m_state;
};

}

std::unique_ptr<PetWebview> make_pet_webview(HWND window, Config const& config, PetWebview::Handlers handlers)
{
    return std::make_unique<WebView2View>(window, config, std::move(handlers));
}

}
