# Every tests/<area>/test_*.cpp becomes one GoogleTest executable and one ctest.
# Tests in a directory registered with the label "display" need an X display (run under Xvfb).
function(lacquer_add_test_dir dir label)
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  # A build may leave out tests that need what it lacks (LACQUER_TEST_EXCLUDE: file names).
  foreach(skip ${LACQUER_TEST_EXCLUDE})
    list(FILTER tests EXCLUDE REGEX "/${skip}$")
  endforeach()
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/helpers/*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${label}_${name})
    add_executable(${target} ${src} ${helpers})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${dir})
    target_link_libraries(${target} PRIVATE editorlib GTest::gtest GTest::gtest_main GTest::gmock ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE
      LACQUER_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LACQUER_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600)
  endforeach()
endfunction()
