# Renders the manual page PAGE with MAN and fails on any warning or error.
execute_process(
  COMMAND ${MAN} --warnings -l ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE rendered
  ERROR_VARIABLE diagnostics)
if(NOT status EQUAL 0 OR NOT diagnostics STREQUAL "" OR rendered STREQUAL "")
  message(FATAL_ERROR "${PAGE}: man exited with ${status}:\n${diagnostics}")
endif()
