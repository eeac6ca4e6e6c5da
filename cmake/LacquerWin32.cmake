# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): system libraries of
# mingw-w64, the JPEG library that scripts/win-jpeg cross-builds, GoogleTest from its Debian
# sources. Tests run under Wine through the cross-compiling emulator.

# Windows' C runtime: standard printf formats (%zu, %lld).
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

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

if(LACQUER_TESTS)
  # GoogleTest built from the sources Debian ships (libgtest-dev), with this compiler.
  set(LACQUER_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${LACQUER_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
