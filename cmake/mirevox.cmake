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

# The leak checker's settings for the tests of programs that bring up the window (see mirevox_test).
set(MIREVOX_WINDOW_LSAN_OPTIONS
    "suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0")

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
  # Under the sanitizers, programs that bring up the window unwind every allocation fully, so that
  # the leak suppressions (tests/lsan.supp) see past fontconfig's frames to the Qt font code named
  # there. Only those: the full unwinder makes allocation-heavy code such as a TLS handshake many
  # times slower. A window program left out here fails with fontconfig leaks, it is not hidden.
  if(MIREVOX_SANITIZE AND ARG_DEPS MATCHES "(^|;)(Qt6::|mirevox_(ui_|toolkit_qt|platform_qt|app|startup|snapshot|gallery|component_harness|window_handle))")
    list(APPEND props ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:${MIREVOX_WINDOW_LSAN_OPTIONS}")
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()
