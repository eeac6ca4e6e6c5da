# Tests of the Windows build: the logic tests (the same sources as on Linux; their few POSIX-only
# cases are guarded in the files) and the backend's message conversion. They run under Wine (the
# cross-compiling emulator); the editor's end-to-end cases run against this build from the Linux
# build's driver.
# Not here: image_magick (runs a Linux image tool), reload's X11 siblings (display tests), and
# the check test (drives the program through a POSIX shell).
set(LACQUER_WIN32_VIREO_TESTS core evalint event extlist glyphfont image_psd trackball window
    bitmap file filedlg image_jpg image_readers info log reload settings)
set(LACQUER_WIN32_RENDER_TESTS fps texture_pool kmf passplan shader shaderwriter live_reload)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/vireo unit LIBS vireo ONLY ${LACQUER_WIN32_VIREO_TESTS})
target_link_libraries(unit_test_settings PRIVATE editorlib)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/render unit LIBS render ONLY ${LACQUER_WIN32_RENDER_TESTS})
target_link_libraries(unit_test_live_reload PRIVATE editorlib)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/cli unit LIBS editorlib ONLY cmdline)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/win32 unit LIBS vireo)
