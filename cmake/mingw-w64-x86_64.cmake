# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (x86_64-w64-mingw32):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Programs and tests run under Wine through the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LACQUER_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: its C++ library has std::thread and std::mutex (GoogleTest needs them).
set(CMAKE_C_COMPILER ${LACQUER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LACQUER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LACQUER_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw-w64 tree and from the folders given in
# CMAKE_PREFIX_PATH (the cross-built JPEG library), never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LACQUER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime goes into each executable, so that it runs from its folder with
# nothing beside it but the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

find_program(LACQUER_WINE NAMES wine wine64 wine-stable)
if(LACQUER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LACQUER_WINE})
endif()
