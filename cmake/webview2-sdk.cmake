# The WebView2 SDK from its NuGet package, at a pinned version checked by its SHA-256. Only
# Windows builds with MIPO_WEBVIEW2 include this; it defines WebView2::loader.
include(FetchContent)
set(MIPO_WEBVIEW2_VERSION 1.0.2903.40)
FetchContent_Declare(webview2_sdk
  URL https://www.nuget.org/api/v2/package/Microsoft.Web.WebView2/${MIPO_WEBVIEW2_VERSION}
  URL_HASH SHA256=ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74
  DOWNLOAD_NAME microsoft.web.webview2.${MIPO_WEBVIEW2_VERSION}.zip
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
FetchContent_MakeAvailable(webview2_sdk)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WEBVIEW2_ARCH x64)
else()
  set(WEBVIEW2_ARCH x86)
endif()
set(WEBVIEW2_NATIVE ${webview2_sdk_SOURCE_DIR}/build/native)
add_library(WebView2::loader INTERFACE IMPORTED)
target_include_directories(WebView2::loader SYSTEM INTERFACE ${WEBVIEW2_NATIVE}/include)
# The interfaces' ids come from WebView2Guid.lib. MSVC links the loader statically, so the program
# is one file; other compilers use the loader's DLL, copied beside the program.
if(MSVC)
  target_link_libraries(WebView2::loader INTERFACE
    ${WEBVIEW2_NATIVE}/${WEBVIEW2_ARCH}/WebView2LoaderStatic.lib ${WEBVIEW2_NATIVE}/${WEBVIEW2_ARCH}/WebView2Guid.lib)
else()
  # The header names EventToken.h as the Windows SDK spells it; MinGW has eventtoken.h, and a
  # cross build's file names are case-sensitive.
  set(WEBVIEW2_SHIM ${CMAKE_BINARY_DIR}/webview2-shim)
  file(WRITE ${WEBVIEW2_SHIM}/EventToken.h "#pragma once\n#include <eventtoken.h>\n")
  target_include_directories(WebView2::loader SYSTEM INTERFACE ${WEBVIEW2_SHIM})
  target_link_libraries(WebView2::loader INTERFACE
    ${WEBVIEW2_NATIVE}/${WEBVIEW2_ARCH}/WebView2Loader.dll.lib ${WEBVIEW2_NATIVE}/${WEBVIEW2_ARCH}/WebView2Guid.lib)
  file(COPY ${WEBVIEW2_NATIVE}/${WEBVIEW2_ARCH}/WebView2Loader.dll DESTINATION ${PROJECT_BINARY_DIR})
endif()
