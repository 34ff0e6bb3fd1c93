# nlohmann/json is header-only, so a cross build can use the build machine's copy. Its folder is
# linked into a folder of its own: putting the machine's whole include folder on the path would
# let its C library headers shadow the target's.
find_path(HOST_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(HOST_JSON_LINK_DIR ${CMAKE_BINARY_DIR}/host-json)
file(MAKE_DIRECTORY ${HOST_JSON_LINK_DIR})
file(CREATE_LINK ${HOST_JSON_INCLUDE_DIR}/nlohmann ${HOST_JSON_LINK_DIR}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${HOST_JSON_LINK_DIR})
