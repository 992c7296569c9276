# The web page: both programs built as WebAssembly modules, each a factory that the page calls
# once per assembly for a fresh instance (the programs' state starts anew, as a process does),
# and the page's own files, all copied into playground/ beside each other.
foreach(program crossz80 cross85)
  string(TOUPPER ${program} exportName)
  target_link_options(${program} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=Create${exportName} -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web,worker
    -sEXPORTED_RUNTIME_METHODS=callMain)
endforeach()

# The optimiser of the link step runs under Node.js and needs acorn: Debian's node-acorn puts
# it where Node.js does not look unless NODE_PATH says so.
set(PLAYGROUND_NODE_PATH "$ENV{NODE_PATH}")
if(PLAYGROUND_NODE_PATH STREQUAL "" AND EXISTS /usr/share/nodejs/acorn)
  set(PLAYGROUND_NODE_PATH /usr/share/nodejs)
endif()
if(NOT PLAYGROUND_NODE_PATH STREQUAL "")
  set_property(TARGET crossz80 cross85 PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_COMMAND} -E env NODE_PATH=${PLAYGROUND_NODE_PATH}")
endif()

set(PLAYGROUND_DIR ${CMAKE_BINARY_DIR}/playground)
file(GLOB PLAYGROUND_PAGE CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/apps/playground/*)
set(playgroundFiles "")
foreach(page ${PLAYGROUND_PAGE})
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${PLAYGROUND_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${PLAYGROUND_DIR}/${name}
    DEPENDS ${page} VERBATIM)
  list(APPEND playgroundFiles ${PLAYGROUND_DIR}/${name})
endforeach()
foreach(program crossz80 cross85)
  foreach(suffix js wasm)
    add_custom_command(OUTPUT ${PLAYGROUND_DIR}/${program}.${suffix}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:${program}>/${program}.${suffix}
              ${PLAYGROUND_DIR}/${program}.${suffix}
      DEPENDS ${program} VERBATIM)
    list(APPEND playgroundFiles ${PLAYGROUND_DIR}/${program}.${suffix})
  endforeach()
endforeach()
add_custom_target(playground DEPENDS ${playgroundFiles})
