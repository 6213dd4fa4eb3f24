# The game as a web page (see platform/web):
#   page/      index.html, its style, loader and touch pad, torvimo.js and torvimo.wasm, the
#              manifest with its icons and the worker that keeps them all for offline play, to
#              be served
#   file/      one index.html holding all of it, which also plays from file://
#   torvimo-<version>-web.zip  that file
#   measured/  the page with the measuring build of support/measured_main.cpp, which prints its
#              figures to the browser's console
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Debian's terser makes the page's own scripts smaller; it runs on node, which does not
# search Debian's node modules.
find_program(TORVIMO_TERSER terser PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(make_page_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs TERSER=${TORVIMO_TERSER}
    ${Python3_EXECUTABLE})
set(web_dir ${PROJECT_SOURCE_DIR}/platform/web/page)
set(make_page ${web_dir}/make_page.py)
set(icons ${PROJECT_SOURCE_DIR}/res/icons)
set(page_sources ${make_page} ${web_dir}/index.html.in ${web_dir}/page.css ${web_dir}/page.js
    ${web_dir}/pad.js ${web_dir}/manifest.webmanifest ${icons}/torvimo-32.png
    ${icons}/torvimo-192.png ${icons}/torvimo-512.png ${icons}/torvimo-maskable-512.png)
# A page needs no file system, no eval and nothing of node's. It allocates little and seldom,
# which emscripten's smaller allocator does as well; nothing jumps with longjmp. Every browser
# that runs WebAssembly has a TextDecoder. Emscripten's minimal run-time is all it needs: the
# program starts, then lives on the page's events; an error it throws reaches the page's
# loader (page.js) as an uncaught error.
set(web_link_options -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 -sFILESYSTEM=0 -sMALLOC=emmalloc
    -sSUPPORT_LONGJMP=0 -sTEXTDECODER=2 "-sEXPORTED_RUNTIME_METHODS=[]" -sMINIMAL_RUNTIME=1)
# A served page compiles its .wasm while it downloads.
set(served_link_options -sMINIMAL_RUNTIME_STREAMING_WASM_INSTANTIATION=1)

# A program of the page in a folder of its own, named torvimo.js there.
function(torvimo_page target folder)
    target_link_options(${target} PRIVATE ${web_link_options} ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME torvimo
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
endfunction()

# A served page and its worker, which is written last: it knows every other file by its
# digest.
function(torvimo_served_page target folder)
    set(out ${PROJECT_BINARY_DIR}/${folder})
    torvimo_page(${target} ${folder} ${served_link_options})
    add_custom_command(OUTPUT ${out}/index.html ${out}/sw.js
        COMMAND ${make_page_env} ${make_page} served ${out} torvimo.js
        COMMAND ${make_page_env} ${make_page} worker ${out}
        DEPENDS ${page_sources} ${web_dir}/sw.js.in ${target} VERBATIM)
endfunction()

torvimo_served_page(torvimo page)

torvimo_served_page(torvimo_measured measured)

# From file:// a page may not fetch its .wasm: this build carries it in its script.
add_executable(torvimo_single_file ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(torvimo_single_file PRIVATE torvimo_app)
torvimo_page(torvimo_single_file single-file -sSINGLE_FILE=1)
set(web_zip ${PROJECT_BINARY_DIR}/torvimo-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/file/index.html ${web_zip}
    COMMAND ${make_page_env} ${make_page} single ${PROJECT_BINARY_DIR}/file
            $<TARGET_FILE:torvimo_single_file>
    COMMAND ${CMAKE_COMMAND} -E tar cf ${web_zip} --format=zip --mtime=2000-01-01 index.html
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/file
    DEPENDS ${page_sources} torvimo_single_file VERBATIM)

add_custom_target(torvimo_web_pages ALL DEPENDS ${PROJECT_BINARY_DIR}/page/index.html
    ${PROJECT_BINARY_DIR}/measured/index.html ${PROJECT_BINARY_DIR}/file/index.html ${web_zip})

# A copy of a library and of the libraries of ours it links, compiled with exception
# handling, as <library>_exceptions.
function(torvimo_exceptions_copy library)
    if(TARGET ${library}_exceptions)
        return()
    endif()
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/]")
    add_library(${library}_exceptions STATIC ${sources})
    target_include_directories(${library}_exceptions PUBLIC
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_options(${library}_exceptions PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_OPTIONS> -fexceptions)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link IN LISTS links)
        if(link MATCHES "^torvimo_")
            torvimo_exceptions_copy(${link})
            target_link_libraries(${library}_exceptions PUBLIC ${link}_exceptions)
        endif()
    endforeach()
endfunction()
