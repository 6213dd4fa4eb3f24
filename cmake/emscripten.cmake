# Builds for the browser with Debian's emscripten:
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
# Plain cmake, the build and ctest then need nothing from the environment.

# Test programs run under node. Node 18 and later bring a global fetch, which emscripten's
# loader would take to read the .wasm from a file path; without it the loader reads the file.
find_program(TORVIMO_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVIMO_NODE} --no-experimental-fetch)

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The linker runs emscripten's JavaScript tools with node, which does not search Debian's
# node modules, where their parser (acorn) is.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Nothing asks a type at run time: without its tables the page is a tenth smaller.
set(CMAKE_CXX_FLAGS_INIT "-fno-rtti")

# Exceptions stay as emscripten leaves them: thrown, never caught. A fault of the window
# description or an error in a handler then stops the page, which says so in one line; the
# machinery that catches them would make the page a third bigger. The tests ask for it.
# The page is downloaded: size before speed, which the game has plenty of. Optimised whole at
# link time, the program is a tenth smaller.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG" CACHE STRING "Flags of a release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Oz -flto" CACHE STRING "Link flags of a release build")
