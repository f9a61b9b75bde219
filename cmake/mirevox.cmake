# Shared compile settings for every Mirevox target.
add_library(mirevox_options INTERFACE)
target_compile_options(mirevox_options INTERFACE -Wall -Wextra -Wpedantic)
if(MIREVOX_WERROR)
  target_compile_options(mirevox_options INTERFACE -Werror)
endif()
if(MIREVOX_SANITIZE)
  target_compile_options(mirevox_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(mirevox_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(mirevox_options INTERFACE ${PROJECT_SOURCE_DIR})

# mirevox_library(name SOURCES ... DEPS ...): a static library of one folder.
function(mirevox_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC mirevox_options ${ARG_DEPS})
endfunction()

# mirevox_test(name SOURCES ... DEPS ... [LABELS ...]): one GoogleTest program, registered with CTest.
function(mirevox_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE mirevox_options ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One ENVIRONMENT value holding every variable: the separators must survive the list expansion.
  set(env "QT_QPA_PLATFORM=offscreen")
  foreach(var IN LISTS ARG_ENV)
    string(APPEND env "\\;${var}")
  endforeach()
  set(props ENVIRONMENT "${env}")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()
