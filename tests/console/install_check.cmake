# Installs the build into a scratch prefix, builds examples/external against the
# installed VEXLO package, and runs the result with the installed launcher.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P install_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/external -B ${WORK_DIR}/hello
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/hello)
run(${prefix}/bin/w16 --backend headless ${WORK_DIR}/hello/hello.w16)
if(NOT last_output MATCHES "== Hello \\[vexlo_class\\]")
  message(FATAL_ERROR "no console window in:\n${last_output}")
endif()
if(NOT last_output MATCHES "Hello from VEXLO, 2 \\+ 2 = 4")
  message(FATAL_ERROR "no greeting in:\n${last_output}")
endif()
