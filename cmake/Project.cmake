# Shared build helpers: warnings, third-party targets, test and bench registration.

if(EMSCRIPTEN)
  # Emscripten's sysroot hides /usr, and -I/usr/include would pull in the host's
  # C headers: the header-only libraries come in through a folder of links.
  set(_web_include ${CMAKE_BINARY_DIR}/web-include)
  file(MAKE_DIRECTORY ${_web_include})
  foreach(_dir nlohmann glm stb)
    if(NOT EXISTS ${_web_include}/${_dir})
      file(CREATE_LINK /usr/include/${_dir} ${_web_include}/${_dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_web_include})
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_web_include})
  add_library(stb::stb INTERFACE IMPORTED)
  set_target_properties(stb::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_web_include}/stb)
  # A page without cross-origin isolation has no threads: nothing links pthreads.
  add_library(Threads::Threads INTERFACE IMPORTED)
  # The loaders catch parse errors; Emscripten aborts on a throw unless told.
  add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
  add_link_options(-fexceptions)
else()
  find_package(Threads REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(glm REQUIRED)
  find_package(SQLite3 REQUIRED)
endif()

if(NOT TARGET stb::stb)
  add_library(stb INTERFACE)
  target_include_directories(stb SYSTEM INTERFACE /usr/include/stb)
  add_library(stb::stb ALIAS stb)
endif()

# No fused multiply-add unless written: x86-64 and wasm have none by default,
# aarch64 (phones) fuses a*b+c wherever the compiler may, so a seeded run would
# round differently there. Off keeps every build's numbers the same.
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-ffp-contract=off>
                    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-ffp-contract=off>)

add_library(stampede_warnings INTERFACE)
target_compile_options(stampede_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

# ./test.sh's dev, asan and tsan builds use STAMPEDE_WERROR=ON: a warning in
# the engine or the game fails the run (tests, tools and benchmarks only warn).
option(STAMPEDE_WERROR "Treat warnings in engine and game libraries as errors" OFF)

# stampede_module(NAME SOURCES... DEPS ...): one engine or game library.
function(stampede_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE stampede_warnings)
  if(STAMPEDE_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
endfunction()

if(STAMPEDE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# stampede_test(NAME LABELS a;b SOURCES ... DEPS ...): one gtest binary, its
# cases registered one by one with the labels given.
function(stampede_test name)
  # SERIAL: its cases run alone (they count what the whole process does).
  cmake_parse_arguments(T "SERIAL" "" "LABELS;SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock
                        stampede_warnings)
  target_compile_definitions(${name} PRIVATE STAMPEDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Discovery at test time loses list separators inside PROPERTIES, so the
  # labels travel as one ("engine:core"); `ctest -L` matches by regex, so
  # `-L core` and `-L engine` both find it.
  string(REPLACE ";" ":" _labels "${T_LABELS}")
  set(_serial FALSE)
  if(T_SERIAL)
    set(_serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${_labels}" ENVIRONMENT "STAMPEDE_ASSETS=${PROJECT_SOURCE_DIR}/assets"
               RUN_SERIAL ${_serial})
endfunction()

if(STAMPEDE_BENCH)
  find_package(benchmark REQUIRED)
endif()

# stampede_bench(NAME SOURCES ... DEPS ...): one Google Benchmark binary.
function(stampede_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main
                        stampede_warnings)
  target_compile_definitions(${name} PRIVATE STAMPEDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
macro(stampede_add_present_subdirs)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt
       AND (NOT STAMPEDE_ONLY OR _child IN_LIST STAMPEDE_ONLY))
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
