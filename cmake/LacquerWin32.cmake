# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): system libraries of
# mingw-w64, the JPEG library that scripts/win-jpeg cross-builds, GoogleTest from its Debian
# sources. Tests run under Wine through the cross-compiling emulator.

# GL headers without <windows.h>: gl.h and glu.h need only these three words from it, and the
# portable code stays free of the system header's macros (which rename functions such as
# GetCharWidth or DrawText). The backend's own files undefine them before including it.
add_compile_definitions(APIENTRY=__stdcall WINGDIAPI=__declspec\(dllimport\) CALLBACK=__stdcall)
# Windows' C runtime: standard printf formats (%zu, %lld) and 64-bit file offsets.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)
add_library(PkgConfig::GLU INTERFACE IMPORTED)
set_target_properties(PkgConfig::GLU PROPERTIES INTERFACE_LINK_LIBRARIES glu32)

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

# The Windows libraries the backend calls.
set(LACQUER_WIN32_LIBS gdi32 user32 comdlg32 winmm)

if(LACQUER_TESTS)
  # GoogleTest built from the sources Debian ships (libgtest-dev), with this compiler.
  set(LACQUER_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${LACQUER_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
