# Installs the build tree into a scratch prefix and checks that the programs, both manual pages,
# the manual, the license and the bash completion land where users, `man` and bash look for
# them, and that nothing of the packages' own comes with them.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -DDOC=<doc dir name>
#   [-DEXE=<the programs' suffix, .exe on Windows>] -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()
set(expected bin/crossz80${EXE} bin/cross85${EXE} share/man/man1/crossz80.1 share/man/man1/cross85.1
             share/doc/${DOC}/manual.md share/doc/${DOC}/diagnostics.md share/doc/${DOC}/LICENSE
             share/doc/${DOC}/quickref.md share/doc/${DOC}/instructions-z80.md
             share/doc/${DOC}/instructions-8085.md share/doc/${DOC}/README.md
             share/doc/${DOC}/examples/blink.asm share/doc/${DOC}/examples/Makefile)
if(EXE STREQUAL "")
  list(APPEND expected share/bash-completion/completions/crossz80
                       share/bash-completion/completions/cross85)
endif()
# What only the Debian package and the Windows zip hold.
set(packageOnly share/man/man1/crossz80.1.gz share/doc/${DOC}/copyright share/doc/${DOC}/changelog.gz
                crossz80${EXE} README.md docs)
set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND missing " ${file}")
  endif()
endforeach()
set(extra "")
foreach(file IN LISTS packageOnly)
  if(EXISTS "${PREFIX}/${file}")
    string(APPEND extra " ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
if(NOT missing STREQUAL "" OR NOT extra STREQUAL "")
  message(FATAL_ERROR "not installed:${missing}; installed though only packages hold them:${extra}")
endif()
message("programs, manual pages, manual, license and completion installed")
