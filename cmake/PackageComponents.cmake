# Read by cpack for each generator: the components its package holds (see Packaging.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL programs manual completion debian)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripComments.cmake)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL windows)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# The source tarball (only its configuration names installed directories): in a git work tree
# every file git does not track stays out, whatever a run left in the tree (BLINK.LST from the
# quick start, a scratch file).
if(CPACK_INSTALLED_DIRECTORIES)
  find_program(CROSS8_GIT git)
  if(CROSS8_GIT)
    execute_process(COMMAND ${CROSS8_GIT} -c core.quotePath=false ls-files --others --directory
                    WORKING_DIRECTORY ${CPACK_CROSS8_SOURCE_DIR}
                    RESULT_VARIABLE gitStatus OUTPUT_VARIABLE untracked ERROR_QUIET)
    if(gitStatus EQUAL 0)
      string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" root "${CPACK_CROSS8_SOURCE_DIR}")
      string(REPLACE "\n" ";" untracked "${untracked}")
      foreach(path IN LISTS untracked)
        if(path STREQUAL "")
          continue()
        endif()
        string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" path "${path}")
        if(NOT path MATCHES "/$")
          string(APPEND path "$")
        endif()
        list(APPEND CPACK_IGNORE_FILES "^${root}/${path}")
      endforeach()
    endif()
  endif()
endif()
