# cmake -DWORK=<folder> -DGENERATOR=<generator> -P CheckMocFollowsFiles.cmake
# Builds a scratch library whose folder's units are globbed, then adds a unit with a Qt class, builds
# again and checks that moc's code for the class is in the library; then removes the unit, builds again and
# checks that it is gone. A second build with nothing changed must do nothing.
set(units ${WORK}/units)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${units}/Plain.cpp "int plainUnit() { return 1; }\n")

function(build_scratch what)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: the build failed:\n${out}")
  endif()
  set(build_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_moc_code present what)
  file(GLOB library ${build}/*scratch*.a)
  execute_process(COMMAND nm -C ${library} OUTPUT_VARIABLE symbols)
  string(FIND "${symbols}" "Probe::staticMetaObject" at)
  if(present AND at EQUAL -1)
    message(FATAL_ERROR "${what}: moc did not run for the new class")
  elseif(NOT present AND NOT at EQUAL -1)
    message(FATAL_ERROR "${what}: moc's code for the removed class is still built")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/mocfollows -B ${build} -G ${GENERATOR}
                        -DZEMT_UNITS=${CMAKE_CURRENT_LIST_DIR}/ZemtUnits.cmake -DUNITS_DIR=${units}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the scratch library failed:\n${out}")
endif()
build_scratch("first build")
build_scratch("second build")
if(NOT build_output MATCHES "no work to do")
  message(FATAL_ERROR "a build with nothing changed did work:\n${build_output}")
endif()

file(WRITE ${units}/Probe.h "#pragma once\n#include <QObject>\nclass Probe : public QObject\n{\n    Q_OBJECT\n\npublic:\n    Probe();\n};\n")
file(WRITE ${units}/Probe.cpp "#include \"Probe.h\"\nProbe::Probe() = default;\n")
build_scratch("a unit added")
expect_moc_code(TRUE "a unit added")

file(REMOVE ${units}/Probe.h ${units}/Probe.cpp)
build_scratch("a unit removed")
expect_moc_code(FALSE "a unit removed")
message(STATUS "moc follows the units added to and removed from a folder")
