# Writes a generated asset library of COUNT descriptions into FOLDER, anew,
# with scripts/generate-library.sh (SCRIPT).
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${SCRIPT} ${FOLDER} ${COUNT} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} exited ${status}: ${err}")
endif()
