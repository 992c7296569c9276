# Run by cpack on the staged Debian package: drops the compilers' .comment sections from the
# programs, which the plain strip keeps, as Debian's own packaging does.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_CROSS8_STRIP} --remove-section=.comment ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_CROSS8_STRIP} could not strip ${program}")
  endif()
endforeach()
