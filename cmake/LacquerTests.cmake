# Every tests/<area>/test_*.cpp becomes one GoogleTest executable and one ctest, linked with the
# given libraries only, so a test folder shows which layer it may use.
# Tests in a directory registered with the label "display" need an X display (run under Xvfb).
# Pass ONLY name... to build just those tests of the folder (names without "test_").
function(lacquer_add_test_dir dir label)
  cmake_parse_arguments(ARG "" "" "LIBS;ONLY" ${ARGN})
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
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600)
  endforeach()
endfunction()
