# Renders one manual page with groff's man macros and every warning enabled; any output fails.
# Run as: cmake -DPAGE=<page> -P CheckManPage.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("groff not found: ${PAGE} not checked (install groff-base)")
  return()
endif()
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "${PAGE}: no such manual page")
endif()
execute_process(COMMAND ${GROFF} -man -ww -z "${PAGE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff -man -ww -z reports:\n${out}${err}")
endif()
message("${PAGE}: renders without warnings")
