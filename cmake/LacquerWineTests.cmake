# The Windows build's end-to-end cases, driven from this (Linux) build under Xvfb: label "wine",
# run by scripts/test after it has built build-win/ (LACQUER_WIN_BUILD names another folder).
lacquer_add_test_dir(${PROJECT_SOURCE_DIR}/tests/wine wine LIBS PkgConfig::X11DEPS lacquerversion)
# One at a time on the display: each looks for the program's windows among all of its windows.
foreach(name wine_e2e wine_reload wine_own_car)
  if(TEST wine_test_${name})
    set_tests_properties(wine_test_${name} PROPERTIES RESOURCE_LOCK display)
  endif()
endforeach()
