# Tests of the Windows build: the logic tests that need neither a display nor POSIX-only calls,
# and the backend's message conversion. They run under Wine (the cross-compiling emulator);
# the editor's end-to-end cases run against this build from the Linux build's driver.
set(LACQUER_WIN32_VIREO_TESTS core evalint event extlist glyphfont image_psd trackball window)
set(LACQUER_WIN32_RENDER_TESTS fps texture_pool)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/vireo unit LIBS vireo ONLY ${LACQUER_WIN32_VIREO_TESTS})
if(TARGET unit_test_settings)
  target_link_libraries(unit_test_settings PRIVATE editorlib)
endif()
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/render unit LIBS render ONLY ${LACQUER_WIN32_RENDER_TESTS})
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/win32 unit LIBS vireo)
