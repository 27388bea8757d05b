# Runs one host command and checks its exit status as well as its output, so
# that a crash, a sanitizer's report or memcheck's error exit fails the test
# even when the output looks right.
#   HOST            the launcher (memcheck), the emulator (cross builds) and the host
#   ARGS            its arguments
#   STATUS          the exit status expected (default 0)
# (an empty value is the same as none)
#   OUTPUT_FILE     where standard output goes instead of being checked
#   STDOUT          a regular expression standard output must match
#   NOT_STDOUT      one it must not match
#   STDERR          one standard error must match; without it standard error must be empty
#   ONE_LINE_ERROR  standard error is one line "sorn-host: ..." and standard output is empty
#   JSON            every line of standard output is a JSON object
#   SUMMARY         key=value pairs (a.b for nested keys) the last JSON record must hold
#   SAME_AS         other arguments whose report must be the same, but for its times
#   INIT_CALLS      how often the test module's KelInitialize must have run; the
#                   module appends a line per call to INIT_RECORD, a file the host is told of
#   INPUT_FILE      the host's standard input (default: none)
#   REPORT_CHECK    a command that checks the report the host wrote (check-report.py
#                   with its arguments); it runs when the host ended with STATUS
#   HOST_TIMEOUT    seconds a host run may take before it is killed and the test
#                   fails (default 600): a hang detector, not a speed bound
if("${STATUS}" STREQUAL "")
  set(STATUS 0)
endif()
if("${HOST_TIMEOUT}" STREQUAL "")
  set(HOST_TIMEOUT 600)
endif()
set(output OUTPUT_VARIABLE out)
if(NOT "${OUTPUT_FILE}" STREQUAL "")
  set(output OUTPUT_FILE ${OUTPUT_FILE})
endif()
if(NOT "${INIT_CALLS}" STREQUAL "")
  file(REMOVE ${INIT_RECORD})
  set(ENV{SORN_TEST_INIT_RECORD} ${INIT_RECORD})
endif()
set(input)
if(NOT "${INPUT_FILE}" STREQUAL "")
  set(input INPUT_FILE ${INPUT_FILE})
endif()
execute_process(COMMAND ${HOST} ${ARGS} RESULT_VARIABLE status ${output} ERROR_VARIABLE err ${input}
  TIMEOUT ${HOST_TIMEOUT})
unset(ENV{SORN_TEST_INIT_RECORD})
# Output read under an emulator may end its lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

# A report without what differs from run to run: times, the number of jobs.
function(without_times text result)
  string(REGEX REPLACE "\n  time [^\n]*" "" text "${text}")
  string(REGEX REPLACE "\nTime: [^\n]*" "" text "${text}")
  string(REGEX REPLACE "\"(milliseconds|read_milliseconds|jobs)\":[0-9.e+-]+" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
if(NOT status STREQUAL "${STATUS}")
  string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()
if(NOT "${STDOUT}" STREQUAL "" AND NOT out MATCHES "${STDOUT}")
  string(APPEND failures "standard output does not match '${STDOUT}'\n")
endif()
if(NOT "${NOT_STDOUT}" STREQUAL "" AND out MATCHES "${NOT_STDOUT}")
  string(APPEND failures "standard output matches '${NOT_STDOUT}'\n")
endif()
if(ONE_LINE_ERROR)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL 1 OR NOT err MATCHES "^sorn-host: " OR NOT out STREQUAL "")
    string(APPEND failures "expected one line on standard error and nothing on standard output\n")
  endif()
endif()
if(NOT "${STDERR}" STREQUAL "")
  if(NOT err MATCHES "${STDERR}")
    string(APPEND failures "standard error does not match '${STDERR}'\n")
  endif()
elseif(NOT ONE_LINE_ERROR AND NOT err STREQUAL "")
  string(APPEND failures "standard error is not empty\n")
endif()

if(JSON)
  # Each record on a line of its own; the summary comes last. Walked by
  # position, not as a list: text from files may hold ';' or '['.
  set(rest "${out}")
  set(last "")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      set(record "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${end} record)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${rest}" ${next} -1 rest)
    endif()
    string(JSON type ERROR_VARIABLE bad TYPE "${record}")
    if(bad OR NOT type STREQUAL "OBJECT")
      string(APPEND failures "not a JSON object: ${record}\n")
    endif()
    set(last "${record}")
  endwhile()
  foreach(pair IN LISTS SUMMARY)
    string(REGEX MATCH "^([^=]+)=(.*)$" matched "${pair}")
    string(REPLACE "." ";" path "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    string(JSON value ERROR_VARIABLE bad GET "${last}" ${path})
    if(bad OR NOT value STREQUAL expected)
      string(APPEND failures "summary ${CMAKE_MATCH_1} is '${value}', expected '${expected}'\n")
    endif()
  endforeach()
endif()

if(NOT "${INIT_CALLS}" STREQUAL "")
  set(calls 0)
  if(EXISTS ${INIT_RECORD})
    file(STRINGS ${INIT_RECORD} lines)
    list(LENGTH lines calls)
  endif()
  if(NOT calls EQUAL INIT_CALLS)
    string(APPEND failures "KelInitialize ran ${calls} times, expected ${INIT_CALLS}\n")
  endif()
endif()

if(NOT "${SAME_AS}" STREQUAL "")
  execute_process(COMMAND ${HOST} ${SAME_AS} RESULT_VARIABLE other_status OUTPUT_VARIABLE other ERROR_VARIABLE ignored
    TIMEOUT ${HOST_TIMEOUT})
  string(REPLACE "\r\n" "\n" other "${other}")
  without_times("${out}" this_report)
  without_times("${other}" other_report)
  if(NOT other_status STREQUAL status OR NOT this_report STREQUAL other_report)
    string(APPEND failures "the run with '${SAME_AS}' (status ${other_status}) reports otherwise:\n${other}\n")
  endif()
endif()

if(NOT "${REPORT_CHECK}" STREQUAL "" AND status STREQUAL "${STATUS}")
  execute_process(COMMAND ${REPORT_CHECK} RESULT_VARIABLE check_status ERROR_VARIABLE check_err)
  if(NOT check_status EQUAL 0)
    string(APPEND failures "the report does not hold (${check_status}):\n${check_err}")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}--- stdout:\n${out}--- stderr:\n${err}")
endif()
