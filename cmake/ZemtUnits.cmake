# One convention for every folder of the tree, so that adding a unit never means editing a list:
#   Foo.cpp / Foo.h        part of the folder's library
#   Foo_test.cpp           a GoogleTest program "Foo_test", registered with CTest
#   Foo_bench.cpp          a Google Benchmark program (built, never run by CTest)
#   Foo_fuzz.cpp           a libFuzzer target; its seed corpus lives in fuzz_corpus/Foo/. The headers of
#                          tests/support/fuzz are at hand.
#                          Without ZEMT_FUZZ it is linked with a replay driver and CTest replays the corpus.
#   main.cpp               the folder's program (when PROGRAM is given)
#
# A folder whose library is free of Qt Widgets says WIDGET_FREE: its tests then run under a QCoreApplication
# (a QGuiApplication when the folder also says PAINTS: it paints into images, with fonts) and link the
# widget-free test support only, and zemt_check_widget_free (called once every folder is known) proves that
# neither the library nor any of its test, benchmark or fuzz programs links Qt Widgets.
# Other folders' tests get a QApplication on the offscreen platform and the widget test support
# (ModalDriver, SaveScreenshot).

# Precompiled headers: what nearly every unit of a layer includes, parsed once per library and once per
# folder's tests instead of once per source file.
set(ZEMT_PCH_CORE <algorithm> <cmath> <cstdint> <functional> <memory> <vector> <QByteArray> <QCoreApplication>
    <QDir> <QFile> <QFileInfo> <QString> <QStringList> <QTemporaryDir>)
set(ZEMT_PCH_GUI <QImage> <QPainter>)
set(ZEMT_PCH_WIDGETS <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QListWidget> <QPushButton>
    <QTableWidget> <QWidget>)
set(ZEMT_PCH_TEST <gtest/gtest.h> <QTest>)

set(ZEMT_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Qt's moc step runs again only when a file it read last time has changed, and a header newly added to the
# folder (or a unit removed from it) is none of those: moc would skip the new class, or keep compiling the
# old one. The library therefore also holds a generated header listing the folder's files, rewritten by
# CMake only when the list changes; the moc step reads it, so a changed list is a change it sees.
function(zemt_moc_follows_files target)
  set(files ${ARGN})
  list(SORT files)
  list(JOIN files "\n//   " listing)
  set(list_header ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.h)
  file(CONFIGURE OUTPUT ${list_header} CONTENT "// The files of ${target}, as CMake last found them:\n//   ${listing}\n")
  target_sources(${target} PRIVATE ${list_header})
endfunction()

# What a test program of the folder links and defines; the folder's precompiled header is built with the same.
macro(zemt_test_usage target)
  target_link_libraries(${target} PRIVATE ${Z_LIBRARY} ${Z_TEST_DEPS} ${test_support} ${test_main} GTest::gtest GTest::gmock Qt6::Test)
  # The folder of the test's sources, for files shipped beside them (__FILE__ may be relative).
  target_compile_definitions(${target} PRIVATE ZEMT_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Test programs hold no Qt classes of their own: there is nothing for moc to do.
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  # A test's own code is glue around the libraries it tests, which keep the build's optimisation; at -O1
  # it compiles markedly quicker.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
endmacro()

function(zemt_folder)
  cmake_parse_arguments(Z "WIDGET_FREE;PAINTS" "LIBRARY;PROGRAM" "DEPS;TEST_DEPS" ${ARGN})
  if(Z_WIDGET_FREE)
    set(test_support zemt_testsupport)
    if(Z_PAINTS)
      set(test_main zemt_testmain_gui)
    else()
      set(test_main zemt_testmain_core)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZEMT_WIDGET_FREE_TARGETS ${Z_LIBRARY})
  else()
    set(test_support zemt_testsupport_widgets)
    set(test_main zemt_testmain)
  endif()
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(lib_sources "")
  set(tests "")
  set(benches "")
  set(fuzzers "")
  foreach(src ${all_sources})
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "_test$")
      list(APPEND tests ${src})
    elseif(name MATCHES "_bench$")
      list(APPEND benches ${src})
    elseif(name MATCHES "_fuzz$")
      list(APPEND fuzzers ${src})
    elseif(name STREQUAL "main")
      set(main_source ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()

  if(lib_sources)
    add_library(${Z_LIBRARY} STATIC ${lib_sources} ${headers})
    zemt_moc_follows_files(${Z_LIBRARY} ${lib_sources} ${headers})
    target_include_directories(${Z_LIBRARY} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${Z_LIBRARY} PUBLIC ${Z_DEPS})
    set_property(GLOBAL APPEND PROPERTY ZEMT_PCH_TARGETS ${Z_LIBRARY})
  else()
    add_library(${Z_LIBRARY} INTERFACE)
    target_include_directories(${Z_LIBRARY} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${Z_LIBRARY} INTERFACE ${Z_DEPS})
  endif()

  if(Z_PROGRAM AND main_source)
    add_executable(${Z_PROGRAM} ${main_source})
    target_link_libraries(${Z_PROGRAM} PRIVATE ${Z_LIBRARY})
    set_target_properties(${Z_PROGRAM} PROPERTIES AUTOMOC OFF)
  endif()

  if(ZEMT_TESTS AND tests)
    # Every test of a folder is compiled with the same flags, so one precompiled header serves them all:
    # a small object library builds it with exactly what the tests link and define.
    set(pch_host ${Z_LIBRARY}_testpch)
    add_library(${pch_host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHost.cpp)
    zemt_test_usage(${pch_host})
    set_property(GLOBAL APPEND PROPERTY ZEMT_PCH_TARGETS ${pch_host})
  endif()

  if(ZEMT_TESTS)
    foreach(src ${tests})
      get_filename_component(name ${src} NAME_WE)
      add_executable(${name} ${src})
      zemt_test_usage(${name})
      target_precompile_headers(${name} REUSE_FROM ${pch_host})
      add_test(NAME ${name} COMMAND ${name})
      if(Z_WIDGET_FREE)
        set_property(GLOBAL APPEND PROPERTY ZEMT_WIDGET_FREE_TARGETS ${name})
        set_property(GLOBAL APPEND PROPERTY ZEMT_WIDGET_FREE_PROGRAMS ${name})
      endif()
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZEMT_TEST_ENVIRONMENT}" TIMEOUT 300)
    endforeach()
  endif()

  if(ZEMT_BENCHMARKS)
    foreach(src ${benches})
      get_filename_component(name ${src} NAME_WE)
      add_executable(${name} ${src})
      target_link_libraries(${name} PRIVATE ${Z_LIBRARY} ${Z_TEST_DEPS} ${test_support} benchmark::benchmark)
      set_target_properties(${name} PROPERTIES AUTOMOC OFF)
      if(Z_WIDGET_FREE)
        set_property(GLOBAL APPEND PROPERTY ZEMT_WIDGET_FREE_TARGETS ${name})
      endif()
    endforeach()
  endif()

  if(NOT (ZEMT_TESTS OR ZEMT_FUZZ))
    set(fuzzers "")
  endif()
  foreach(src ${fuzzers})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" unit ${name})
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${Z_LIBRARY} ${Z_TEST_DEPS} zemt_fuzzsupport)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    if(Z_WIDGET_FREE)
      set_property(GLOBAL APPEND PROPERTY ZEMT_WIDGET_FREE_TARGETS ${name})
    endif()
    if(ZEMT_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
      target_link_libraries(${name} PRIVATE zemt_fuzzreplay)
    endif()
    if(ZEMT_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${unit})
      if(ZEMT_FUZZ)
        # A short regression run: the seeds, then a bounded number of mutations. New inputs go to a
        # folder of the build, never into the seed folder of the source tree.
        set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz_work/${unit})
        file(MAKE_DIRECTORY ${work})
        add_test(NAME ${name} COMMAND ${name} -runs=20000 -max_len=4096 ${work} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${unit})
      else()
        add_test(NAME ${name} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${unit})
      endif()
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZEMT_TEST_ENVIRONMENT}" TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# Gives every library and every folder's test header host its precompiled header, once every target is
# known: what goes in depends on what the target links (Qt's painting, its widgets, GoogleTest).
function(zemt_precompile_headers)
  get_property(targets GLOBAL PROPERTY ZEMT_PCH_TARGETS)
  foreach(target ${targets})
    zemt_link_closure(${target} closure)
    set(headers ${ZEMT_PCH_CORE})
    if(Qt6::Gui IN_LIST closure)
      list(APPEND headers ${ZEMT_PCH_GUI})
    endif()
    if(Qt6::Widgets IN_LIST closure)
      list(APPEND headers ${ZEMT_PCH_WIDGETS})
    endif()
    if(GTest::gtest IN_LIST closure)
      list(APPEND headers ${ZEMT_PCH_TEST})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()

# The targets that bring Qt Widgets with them. A widget-free target must reach none of them.
set(ZEMT_WIDGET_TARGETS Qt6::Widgets Qt6::PrintSupport Qt6::OpenGLWidgets zemt_platform_widgets zemt_forms zemt_common
    zemt_testsupport_widgets zemt_testmain)

# Every target Target links, directly or through other targets' link interfaces, into ${Out}.
function(zemt_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      # $<LINK_ONLY:x> still links x; other generator expressions name no target of ours or of Qt's.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<" AND TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The proof that the widget-free layers stay so: at configure time every WIDGET_FREE target's link closure
# is searched for the widget targets, and the CTest test WidgetFreeLayers looks at what the built test
# programs of those folders load.
function(zemt_check_widget_free)
  get_property(targets GLOBAL PROPERTY ZEMT_WIDGET_FREE_TARGETS)
  foreach(target ${targets})
    zemt_link_closure(${target} closure)
    foreach(widget ${ZEMT_WIDGET_TARGETS})
      if(widget IN_LIST closure)
        message(FATAL_ERROR "${target} belongs to a widget-free folder but links ${widget}")
      endif()
    endforeach()
  endforeach()
  get_property(programs GLOBAL PROPERTY ZEMT_WIDGET_FREE_PROGRAMS)
  if(ZEMT_TESTS AND programs)
    set(files "")
    foreach(program ${programs})
      list(APPEND files $<TARGET_FILE:${program}>)
    endforeach()
    add_test(NAME WidgetFreeLayers
             COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -P ${PROJECT_SOURCE_DIR}/cmake/CheckWidgetFree.cmake ${files})
  endif()
endfunction()
