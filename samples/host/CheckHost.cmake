# Runs one host command and checks its exit status as well as its output, so
# that a crash, a sanitizer's report or memcheck's error exit fails the test
# even when the output looks right.
#   COMMAND         the command: launcher (memcheck), emulator (cross builds), host, arguments
#   STATUS          the exit status expected (default 0)
#   STDOUT          a regular expression standard output must match
#   NOT_STDOUT      one it must not match
#   STDERR          one standard error must match; without it standard error must be empty
#   ONE_LINE_ERROR  standard error is one line "sorn-host: ..." and standard output is empty
#   JSON            every line of standard output is a JSON value
#   SUMMARY         key=value pairs (a.b for nested keys) the last JSON record must hold
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Output read under an emulator may end its lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

set(failures "")
if(NOT status STREQUAL "${STATUS}")
  string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  string(APPEND failures "standard output does not match '${STDOUT}'\n")
endif()
if(DEFINED NOT_STDOUT AND out MATCHES "${NOT_STDOUT}")
  string(APPEND failures "standard output matches '${NOT_STDOUT}'\n")
endif()
if(ONE_LINE_ERROR)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL 1 OR NOT err MATCHES "^sorn-host: " OR NOT out STREQUAL "")
    string(APPEND failures "expected one line on standard error and nothing on standard output\n")
  endif()
endif()
if(DEFINED STDERR)
  if(NOT err MATCHES "${STDERR}")
    string(APPEND failures "standard error does not match '${STDERR}'\n")
  endif()
elseif(NOT ONE_LINE_ERROR AND NOT err STREQUAL "")
  string(APPEND failures "standard error is not empty\n")
endif()

if(JSON)
  # Each record on a line of its own; the summary comes last.
  string(REGEX REPLACE "\n$" "" records "${out}")
  string(REPLACE ";" "\\;" records "${records}")
  string(REPLACE "\n" ";" records "${records}")
  set(last "")
  foreach(record IN LISTS records)
    string(JSON type ERROR_VARIABLE bad TYPE "${record}")
    if(bad OR NOT type STREQUAL "OBJECT")
      string(APPEND failures "not a JSON object: ${record}\n")
    endif()
    set(last "${record}")
  endforeach()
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

if(failures)
  message(FATAL_ERROR "${failures}--- stdout:\n${out}--- stderr:\n${err}")
endif()
