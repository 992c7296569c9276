# Renders a manual page as HTML for the Windows zip, without groff's time stamp, so that the
# same page makes the same file.
# Run as: cmake -DGROFF=<groff> -DPAGE=<page> -DHTML=<output> -P ManPageHtml.cmake
execute_process(COMMAND ${GROFF} -man -Thtml ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE html ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff -man -Thtml reports:\n${err}")
endif()
string(REGEX REPLACE "<!-- CreationDate: [^\n]*-->\n" "" html "${html}")
file(WRITE ${HTML} "${html}")
