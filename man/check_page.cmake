# Renders the manual page PAGE with MAN and fails on any warning or error.
execute_process(
  COMMAND ${MAN} --warnings -l ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE rendered
  ERROR_VARIABLE diagnostics)
if(NOT status EQUAL 0 OR NOT diagnostics STREQUAL "" OR rendered STREQUAL "")
  message(FATAL_ERROR "${PAGE}: man exited with ${status}:\n${diagnostics}")
endif()
# SEE ALSO names every other program of the suite.
file(READ ${PAGE} text)
string(FIND "${text}" ".SH \"SEE ALSO\"" see_also)
string(SUBSTRING "${text}" ${see_also} -1 see_also_text)
get_filename_component(name ${PAGE} NAME_WE)
foreach(program IN LISTS PROGRAMS)
  if(NOT program STREQUAL name)
    string(FIND "${see_also_text}" ".BR ${program} (1)" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${PAGE}: SEE ALSO does not name ${program}(1)")
    endif()
  endif()
endforeach()
