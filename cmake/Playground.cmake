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
set(PLAYGROUND_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/apps/playground)
set(playgroundFiles "")
foreach(name index.html playground.css assembler.js)
  add_custom_command(OUTPUT ${PLAYGROUND_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PLAYGROUND_SOURCE}/${name} ${PLAYGROUND_DIR}/${name}
    DEPENDS ${PLAYGROUND_SOURCE}/${name} VERBATIM)
  list(APPEND playgroundFiles ${PLAYGROUND_DIR}/${name})
endforeach()

# The page's own script with the editor it is built on, bundled into one file from the npm
# packages that package-lock.json pins; `npm ci` puts them into the build tree (once, and again
# when the lock changes), so that the source tree stays as git holds it and the page loads
# nothing from the network.
find_program(NPM_PROGRAM npm REQUIRED)
set(PLAYGROUND_NPM ${CMAKE_BINARY_DIR}/playground-npm)
add_custom_command(OUTPUT ${PLAYGROUND_NPM}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PLAYGROUND_NPM}
  COMMAND ${CMAKE_COMMAND} -E copy ${PLAYGROUND_SOURCE}/package.json ${PLAYGROUND_SOURCE}/package-lock.json
          ${PLAYGROUND_NPM}
  COMMAND ${NPM_PROGRAM} ci --prefix ${PLAYGROUND_NPM} --no-audit --no-fund --ignore-scripts --loglevel=error
  DEPENDS ${PLAYGROUND_SOURCE}/package.json ${PLAYGROUND_SOURCE}/package-lock.json VERBATIM)
file(GLOB PLAYGROUND_SCRIPTS CONFIGURE_DEPENDS ${PLAYGROUND_SOURCE}/src/*.js)
add_custom_command(OUTPUT ${PLAYGROUND_DIR}/playground.js
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${PLAYGROUND_NPM}/node_modules
          ${PLAYGROUND_NPM}/node_modules/.bin/esbuild ${PLAYGROUND_SOURCE}/src/main.js --bundle
          --minify --format=iife --target=es2020 --log-level=warning --outfile=${PLAYGROUND_DIR}/playground.js
  DEPENDS ${PLAYGROUND_SCRIPTS} ${PLAYGROUND_NPM}/node_modules/.package-lock.json VERBATIM)
list(APPEND playgroundFiles ${PLAYGROUND_DIR}/playground.js)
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
