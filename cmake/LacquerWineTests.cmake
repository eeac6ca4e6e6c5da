# The Windows build's end-to-end cases, driven from this (Linux) build under Xvfb: label "wine",
# run by scripts/test after it has built build-win/ (LACQUER_WIN_BUILD names another folder).
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/wine wine LIBS PkgConfig::X11DEPS lacquerversion)
if(TEST wine_test_wine_e2e)
  set_tests_properties(wine_test_wine_e2e PROPERTIES RESOURCE_LOCK display)
endif()
if(TEST wine_test_wine_reload)
  set_tests_properties(wine_test_wine_reload PROPERTIES RESOURCE_LOCK display)
endif()
