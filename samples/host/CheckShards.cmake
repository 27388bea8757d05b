# Runs sorn-host over a library whole and as SHARDS shards (--shard K/N) and
# checks that the shards together report exactly what the whole run does:
# every problem and asset record in one shard only, the summaries' counts
# adding up, each shard's exit status that of its own records.
#   HOST    the launcher, the emulator and the host
#   ARGS    its arguments (with --json)
#   SHARDS  how many shards
#   STATUS  the whole run's exit status
#   HOST_TIMEOUT  seconds a host run may take before it is killed and the test
#                 fails (default 600): a hang detector, not a speed bound
cmake_policy(VERSION 3.21)
if("${HOST_TIMEOUT}" STREQUAL "")
  set(HOST_TIMEOUT 600)
endif()
set(failures "")

# The records of a report, one a line without their times, sorted; the summary apart.
function(records report result summary)
  string(REGEX REPLACE "\"(milliseconds|read_milliseconds|jobs)\":[0-9.e+-]+,?" "" report "${report}")
  string(FIND "${report}" "\n" end REVERSE)
  string(SUBSTRING "${report}" 0 ${end} body)
  string(FIND "${body}" "\n" last REVERSE)
  math(EXPR after "${last} + 1")
  string(SUBSTRING "${body}" ${after} -1 closing)
  string(SUBSTRING "${body}" 0 ${after} body)
  # Lines to a list. A '[' in a name would join list items, and a ';' split
  # one: both stand as other text, the same in every report compared.
  string(REPLACE "[" "(" body "${body}")
  string(REPLACE "]" ")" body "${body}")
  string(REPLACE ";" "," body "${body}")
  string(REPLACE "\n" ";" lines "${body}")
  list(REMOVE_ITEM lines "")
  list(SORT lines)
  set(${result} "${lines}" PARENT_SCOPE)
  set(${summary} "${closing}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${HOST} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE whole ERROR_VARIABLE ignored
  TIMEOUT ${HOST_TIMEOUT})
if(NOT status STREQUAL "${STATUS}")
  string(APPEND failures "the whole run exited ${status}, expected ${STATUS}\n")
endif()
records("${whole}" whole_records whole_summary)

set(union "")
set(counters assets translated failed skipped problems textures detached)
foreach(counter IN LISTS counters)
  set(sum_${counter} 0)
endforeach()
foreach(k RANGE 1 ${SHARDS})
  execute_process(COMMAND ${HOST} ${ARGS} --shard ${k}/${SHARDS} TIMEOUT ${HOST_TIMEOUT} RESULT_VARIABLE status OUTPUT_VARIABLE shard
    ERROR_VARIABLE err)
  records("${shard}" shard_records shard_summary)
  string(JSON problems GET "${shard_summary}" problems)
  set(expected 0)
  if(problems GREATER 0)
    set(expected 1)
  endif()
  if(NOT status STREQUAL "${expected}")
    string(APPEND failures "shard ${k}/${SHARDS} exited ${status} with ${problems} problems: ${err}\n")
  endif()
  list(APPEND union ${shard_records})
  foreach(counter IN LISTS counters)
    string(JSON value GET "${shard_summary}" ${counter})
    math(EXPR sum_${counter} "${sum_${counter}} + ${value}")
  endforeach()
endforeach()
list(SORT union)
if(NOT union STREQUAL whole_records)
  list(LENGTH union in_shards)
  list(LENGTH whole_records in_whole)
  string(APPEND failures "the shards hold ${in_shards} records, the whole run ${in_whole}, or other ones\n")
endif()
foreach(counter IN LISTS counters)
  string(JSON value GET "${whole_summary}" ${counter})
  if(NOT value EQUAL sum_${counter})
    string(APPEND failures "the shards count ${sum_${counter}} ${counter}, the whole run ${value}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
