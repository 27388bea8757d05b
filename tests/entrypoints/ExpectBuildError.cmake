# cmake -DBUILD=<build tree> -DTARGET=<target> -DENTRY=<entry point> -P ExpectBuildError.cmake
# Builds TARGET, which must fail as a build fails (status 1) with a compiler
# error that names ENTRY, on its own line or on the source line quoted under it.
# A build that succeeds, ends otherwise, or fails for another reason fails.
foreach(required BUILD TARGET ENTRY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "ExpectBuildError.cmake needs -D${required}=...")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "${out}${err}")
string(REPLACE "\r\n" "\n" log "${log}")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "building ${TARGET} ended with status ${status}, expected a failed build (1):\n${log}")
endif()
if(NOT log MATCHES "error: [^\n]*(\n[^\n]*)?${ENTRY}")
  message(FATAL_ERROR "building ${TARGET} failed without an error naming ${ENTRY}:\n${log}")
endif()
