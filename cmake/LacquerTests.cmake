# Every tests/<area>/test_*.cpp becomes one GoogleTest executable and one ctest, linked with the
# given libraries only, so a test folder shows which layer it may use.
# Tests in a directory registered with the label "display" need an X display (run under Xvfb).
# Pass ONLY name... to build just those tests of the folder (names without "test_").
# OWN_DISPLAY name...: tests that send real input or read the screen back. Other tests' windows
# would take their focus or cover them, so each runs on an X server of its own (xvfb-run), one
# at a time, and any `ctest -j` works under a single outer server.
find_program(LACQUER_XVFB_RUN xvfb-run)
function(lacquer_add_test_dir dir label)
  cmake_parse_arguments(ARG "" "" "LIBS;ONLY;OWN_DISPLAY" ${ARGN})
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/helpers/*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    if(ARG_ONLY)
      string(REPLACE "test_" "" short ${name})
      if(NOT short IN_LIST ARG_ONLY)
        continue()
      endif()
    endif()
    set(target ${label}_${name})
    add_executable(${target} ${src} ${helpers})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${dir})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE
      LACQUER_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LACQUER_BINARY_DIR="${PROJECT_BINARY_DIR}")
    string(REPLACE "test_" "" short ${name})
    if(short IN_LIST ARG_OWN_DISPLAY AND LACQUER_XVFB_RUN)
      add_test(NAME ${target}
               COMMAND ${LACQUER_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:${target}>
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    else()
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600)
    # The programs a test starts keep the user's settings (window size, remembered folders,
    # recent files) in a folder of the test's own, never in the user's.
    set_tests_properties(${target} PROPERTIES ENVIRONMENT_MODIFICATION
                         "XDG_CONFIG_HOME=set:${CMAKE_CURRENT_BINARY_DIR}/config/${target}")
    if(short IN_LIST ARG_OWN_DISPLAY)
      # Two xvfb-run -a started together may pick the same server number.
      set_tests_properties(${target} PROPERTIES RESOURCE_LOCK own_display)
    endif()
  endforeach()
endfunction()
