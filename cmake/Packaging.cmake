# What the packages add to the install rules, and CPack's settings for them: the Debian
# package (cpack -G DEB), the Windows zip (cpack -G ZIP in a MinGW-w64 build folder) and the
# source tarball (cpack -G TGZ --config CPackSourceConfig.cmake). Included by CMakeLists.txt.
#
# Each package takes its own components: `cmake --install` installs every component not
# excluded from it (programs, manual, manpages, license, completion); the Debian package
# swaps the plain manual pages and LICENSE for compressed pages, copyright and changelog.gz
# (component debian); the zip takes component windows, laid out as the repository is.
set(PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set(MAN_PAGES crossz80 cross85)
set(CROSS_MAINTAINER "the cross8 authors <cross8@example.org>" CACHE STRING
    "Maintainer named in the Debian package")

# The hardening Debian's own builds give programs: checked bounds on the C library's buffer
# functions where sizes are known, and every symbol bound at start with read-only relocations.
# Left out of sanitized and fuzzing builds, whose runtimes replace those functions.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CROSS_SANITIZE AND NOT CROSS_FUZZ)
  foreach(target crosscore backendz80 backend8085 crossz80 cross85)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endforeach()
  target_link_options(crossz80 PRIVATE -Wl,-z,relro -Wl,-z,now)
  target_link_options(cross85 PRIVATE -Wl,-z,relro -Wl,-z,now)
endif()

install(FILES LICENSE DESTINATION share/doc/${PROJECT_NAME} COMPONENT license)

# The changelog's latest entry names the release; it must be this version.
file(STRINGS packaging/changelog latestEntry LIMIT_COUNT 1)
if(NOT latestEntry MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()

if(NOT WIN32)
  # bash loads a completion by the command's name; both names read the one script.
  install(FILES packaging/completion.bash DESTINATION share/bash-completion/completions
          RENAME crossz80 COMPONENT completion)
  file(MAKE_DIRECTORY ${PACKAGING_DIR})
  file(CREATE_LINK crossz80 ${PACKAGING_DIR}/cross85 SYMBOLIC)
  install(FILES ${PACKAGING_DIR}/cross85 DESTINATION share/bash-completion/completions
          COMPONENT completion)

  # Debian's copyright file in its machine-readable form, made from LICENSE.
  file(READ LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${license}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" terms "${license}")
  string(REGEX REPLACE "\n+$" "" terms "${terms}")
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(CONFIGURE OUTPUT ${PACKAGING_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @CROSS_MAINTAINER@

Files: *
Copyright: @holder@
License: Expat
 @terms@
")

  # Compressed as Debian wants them: best compression, no name or time stamp inside.
  find_program(GZIP_PROGRAM gzip)
  if(GZIP_PROGRAM)
    set(compressed "")
    foreach(source docs/man/crossz80.1 docs/man/cross85.1 packaging/changelog)
      get_filename_component(name ${source} NAME)
      add_custom_command(OUTPUT ${PACKAGING_DIR}/${name}.gz
        COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/${source} > ${PACKAGING_DIR}/${name}.gz
        DEPENDS ${source} VERBATIM)
      list(APPEND compressed ${PACKAGING_DIR}/${name}.gz)
    endforeach()
    add_custom_target(debian_files ALL DEPENDS ${compressed})
    install(FILES ${PACKAGING_DIR}/crossz80.1.gz ${PACKAGING_DIR}/cross85.1.gz
            DESTINATION share/man/man1 COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES ${PACKAGING_DIR}/copyright ${PACKAGING_DIR}/changelog.gz
            DESTINATION share/doc/${PROJECT_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
  else()
    message(STATUS "gzip not found: no Debian package from this build")
  endif()
endif()

if(WIN32)
  # The zip: the programs beside LICENSE and the README, the manual in docs/ and the manual
  # pages as HTML in docs/man/, so that the README's links hold.
  install(TARGETS crossz80 cross85 RUNTIME DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES LICENSE README.md DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES ${MANUAL_FILES} DESTINATION docs COMPONENT windows EXCLUDE_FROM_ALL)
  find_program(GROFF_PROGRAM groff)
  if(GROFF_PROGRAM)
    # groff-base alone has groff without its HTML device.
    execute_process(COMMAND ${GROFF_PROGRAM} -man -Thtml ${PROJECT_SOURCE_DIR}/docs/man/crossz80.1
                    RESULT_VARIABLE groffHtml OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(GROFF_PROGRAM AND groffHtml EQUAL 0)
    set(pages "")
    foreach(page IN LISTS MAN_PAGES)
      add_custom_command(OUTPUT ${PACKAGING_DIR}/${page}.html
        COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DPAGE=${PROJECT_SOURCE_DIR}/docs/man/${page}.1
                -DHTML=${PACKAGING_DIR}/${page}.html -P ${PROJECT_SOURCE_DIR}/cmake/ManPageHtml.cmake
        DEPENDS docs/man/${page}.1 cmake/ManPageHtml.cmake VERBATIM)
      list(APPEND pages ${PACKAGING_DIR}/${page}.html)
    endforeach()
    add_custom_target(man_pages_html ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION docs/man COMPONENT windows EXCLUDE_FROM_ALL)
  else()
    message(WARNING "groff with its HTML device not found (Debian: package groff): "
                    "the zip will lack the manual pages")
  endif()
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the cross8 authors")
set(CPACK_PACKAGE_CONTACT "${CROSS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pass cross assemblers for the Z80 and the 8085")
set(CPACK_PACKAGE_DESCRIPTION "\
crossz80 assembles source text for the Zilog Z80 and cross85 for the
Intel 8085, both built from one shared two-pass assembler core. They
write an object file in Intel hex or Motorola S-records, a paged listing
with a caret under every fault, a symbol table and, on request, a symbol
file. Every fault in a source is a numbered diagnostic against its line;
diagnostics can also be written in the forms compilers use, for make and
for editors.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_CROSS8_STRIP ${CMAKE_STRIP})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL programs manual manpages license completion)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageComponents.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
# Build folders, the repository and what editors leave behind.
string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\\\\\1" sourceDir "${PROJECT_SOURCE_DIR}")
# In a git work tree the tarball takes only the files git tracks (PackageComponents.cmake
# leaves out the others when cpack runs); elsewhere these patterns keep the rest out.
set(CPACK_CROSS8_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SOURCE_IGNORE_FILES
    "^${sourceDir}/build[^/]*/" "/\\\\.git$" "/\\\\.git/" "~$" "\\\\.sw[op]$" "/\\\\.#"
    "/#[^/]*#$" "\\\\.orig$" "\\\\.rej$" "/\\\\.vscode/" "/\\\\.idea/" "\\\\.tmp$"
    "/node_modules/")
include(CPack)
