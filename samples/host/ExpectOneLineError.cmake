# Runs the host on FOLDER and passes when it exits non-zero with exactly one
# line on stderr and nothing on stdout. HOST is the command: the executable,
# after the emulator that runs it when cross-compiling.
execute_process(COMMAND ${HOST} ${FOLDER} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "exit status 0 for a missing folder")
endif()
string(REGEX MATCHALL "\n" newlines "${err}")
list(LENGTH newlines lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "^sorn-host: " OR NOT out STREQUAL "")
  message(FATAL_ERROR "expected one line on stderr, got stdout '${out}' and stderr '${err}'")
endif()
