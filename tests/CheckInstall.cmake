# Installs the build tree into a scratch prefix and checks that the programs, both manual pages
# and the manual land where users and `man` look for them.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -DDOC=<doc dir name>
#   [-DEXE=<the programs' suffix, .exe on Windows>] -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
set(missing "")
foreach(file bin/crossz80${EXE} bin/cross85${EXE} share/man/man1/crossz80.1 share/man/man1/cross85.1
             share/doc/${DOC}/manual.md share/doc/${DOC}/diagnostics.md
             share/doc/${DOC}/quickref.md share/doc/${DOC}/instructions-z80.md
             share/doc/${DOC}/instructions-8085.md)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND missing " ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "not installed:${missing}")
endif()
message("programs, manual pages and manual installed")
