# nlohmann-json is header-only, so the cross build uses the host's copy from Debian's
# nlohmann-json3-dev. Only its own folder goes on the include path: the rest of the host's
# /usr/include would hide the Windows headers.
if(NOT TARGET nlohmann_json::nlohmann_json)
    set(nlohmann_json_headers ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${nlohmann_json_headers})
    file(CREATE_LINK /usr/include/nlohmann ${nlohmann_json_headers}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_json_headers})
endif()
