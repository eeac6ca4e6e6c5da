# Tests of the Windows build: the logic tests (the same sources as on Linux; their few POSIX-only
# cases are guarded in the files) and the backend's message conversion. They run under Wine (the
# cross-compiling emulator); the editor's end-to-end cases run against this build from the Linux
# build's driver.
# Not here: x11events (the X11 backend's own), image_magick (runs a Linux image tool) and the
# importer's test (the model import library is not cross-built).
set(LACQUER_WIN32_VIREO_TESTS core evalint event extlist glyphfont image_psd trackball window
    bitmap file filedlg image_jpg image_png image_readers info log pathname reload settings live_windows)
set(LACQUER_WIN32_RENDER_TESTS fps texture_pool kmf passplan shader shaderwriter live_reload)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/vireo unit LIBS vireo ONLY ${LACQUER_WIN32_VIREO_TESTS})
target_link_libraries(unit_test_image_png PRIVATE PNG::PNG)
target_link_libraries(unit_test_settings PRIVATE editorlib)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/render unit LIBS render ONLY ${LACQUER_WIN32_RENDER_TESTS})
target_link_libraries(unit_test_live_reload PRIVATE editorlib)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/cli unit LIBS editorlib ONLY cmdline check work_folder)
add_dependencies(unit_test_check lacquer)
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/win32 unit LIBS vireo)
