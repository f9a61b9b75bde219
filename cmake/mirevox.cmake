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

# mirevox_windows_compile_test(name source): the Windows branch of a source cannot run here; this
# test checks that it at least compiles with the mingw-w64 cross compiler, when that is installed.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
function(mirevox_windows_compile_test name source)
  if(MINGW_CXX)
    add_test(NAME ${name}
      COMMAND ${MINGW_CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I${PROJECT_SOURCE_DIR}
              ${PROJECT_SOURCE_DIR}/${source})
  endif()
endfunction()

# mirevox_write_target_graph(file): writes every target of the build, one line each, as
# "name<TAB>folder<TAB>dep;dep;...": its folder relative to the source tree and the targets and
# libraries it links directly (private and public). The layer test reads it to follow the links between the folders.
function(mirevox_write_target_graph file)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(text "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(usage ${target} INTERFACE_LINK_LIBRARIES)
      if(usage)
        list(APPEND links ${usage})
      endif()
      set(deps "")
      foreach(link IN LISTS links)
        # A static library's private links reach its users as $<LINK_ONLY:name>.
        # Other generator expressions and linker flags are left out; libraries from outside the
        # project (Qt6::Widgets) stay, by name.
        string(REGEX REPLACE "^\\$<LINK_ONLY:([^$<>]+)>$" "\\1" link "${link}")
        if(NOT link MATCHES "[$<>]" AND NOT link MATCHES "^-")
          list(APPEND deps "${link}")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES deps)
      string(APPEND text "${target}\t${folder}\t${deps}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${text}")
endfunction()
