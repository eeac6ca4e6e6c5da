# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): system libraries of
# mingw-w64, the JPEG library that scripts/win-jpeg cross-builds, GoogleTest from its Debian
# sources. Tests run under Wine through the cross-compiling emulator.

# Windows' C runtime: standard printf formats (%zu, %lld).
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# localtime_r and the other reentrant time functions of the C library.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)

# The cross-built JPEG library (scripts/win-jpeg puts it into <build folder>/jpeg).
set(LACQUER_WIN_JPEG ${CMAKE_BINARY_DIR}/jpeg CACHE PATH "Cross-built JPEG library (include/, lib/)")
if(NOT EXISTS ${LACQUER_WIN_JPEG}/lib/libjpeg.a)
  message(FATAL_ERROR "No JPEG library in ${LACQUER_WIN_JPEG}: run scripts/win-jpeg first")
endif()
add_library(JPEG::JPEG STATIC IMPORTED)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION ${LACQUER_WIN_JPEG}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${LACQUER_WIN_JPEG}/include)
set(JPEG_LIBRARIES JPEG::JPEG)
set(JPEG_INCLUDE_DIRS ${LACQUER_WIN_JPEG}/include)

# zlib and the PNG library cross-built by scripts/win-png into <build folder>/png, handed to
# the standard find modules so that find_package(PNG) finds them.
set(LACQUER_WIN_PNG ${CMAKE_BINARY_DIR}/png CACHE PATH "Cross-built zlib and PNG library (include/, lib/)")
if(NOT EXISTS ${LACQUER_WIN_PNG}/lib/libpng.a)
  message(FATAL_ERROR "No PNG library in ${LACQUER_WIN_PNG}: run scripts/win-png first")
endif()
set(ZLIB_INCLUDE_DIR ${LACQUER_WIN_PNG}/include CACHE PATH "" FORCE)
set(ZLIB_LIBRARY ${LACQUER_WIN_PNG}/lib/libz.a CACHE FILEPATH "" FORCE)
set(PNG_PNG_INCLUDE_DIR ${LACQUER_WIN_PNG}/include CACHE PATH "" FORCE)
set(PNG_LIBRARY ${LACQUER_WIN_PNG}/lib/libpng.a CACHE FILEPATH "" FORCE)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${ZLIB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ZLIB_INCLUDE_DIR})
add_library(PNG::PNG STATIC IMPORTED)
set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${PNG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${PNG_PNG_INCLUDE_DIR} INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# The model import library cross-built by scripts/win-assimp into <build folder>/assimp, with the
# zip reader it needs; lacquer-import.exe is built when it is there.
set(LACQUER_WIN_ASSIMP ${CMAKE_BINARY_DIR}/assimp CACHE PATH "Cross-built model import library (include/, lib/)")
if(EXISTS ${LACQUER_WIN_ASSIMP}/lib/libassimp.a)
  add_library(assimp::assimp STATIC IMPORTED)
  set_target_properties(assimp::assimp PROPERTIES IMPORTED_LOCATION ${LACQUER_WIN_ASSIMP}/lib/libassimp.a
    INTERFACE_INCLUDE_DIRECTORIES ${LACQUER_WIN_ASSIMP}/include
    INTERFACE_LINK_LIBRARIES "${LACQUER_WIN_ASSIMP}/lib/libminizip.a;ZLIB::ZLIB")
endif()

if(LACQUER_TESTS)
  # GoogleTest built from the sources Debian ships (libgtest-dev), with this compiler.
  set(LACQUER_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${LACQUER_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
