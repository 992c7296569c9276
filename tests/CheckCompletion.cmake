# Runs CompletionTest.bash on the bash completion script and a built program; skipped, with the
# reason, where bash is missing.
# Run as: cmake -DSCRIPT=<completion script> -DPROGRAM=<program> -DOTHER=<the other program>
#   -DSCRATCH=<scratch dir> -P CheckCompletion.cmake
find_program(BASH bash)
if(NOT BASH)
  message("bash not found: the completion script not checked")
  return()
endif()
execute_process(COMMAND ${BASH} ${CMAKE_CURRENT_LIST_DIR}/CompletionTest.bash ${SCRIPT} ${PROGRAM} ${SCRATCH} ${OTHER}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${out}${err}")
endif()
message("${out}")
