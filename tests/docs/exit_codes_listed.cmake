# Holds the pages made from docs/using.md to its table of exit codes: each manual page (a ".BR"
# paragraph a code) and the Windows README.txt (a line that starts with the code) lists every code
# of the table, in its order.
#
#   cmake -DDOC=<docs/using.md> -DPAGES=<page;...> -P exit_codes_listed.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/text_lines.cmake)

paramlab_read_lines("${DOC}" lines)
set(codes "")
set(in_table FALSE)
foreach(raw IN LISTS lines)
  paramlab_line("${raw}" line)
  if(line STREQUAL "| Exit code | Program | What the student did |")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^\\| ([^|]+) \\| ([^|]+) \\|")
    list(APPEND codes "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  elseif(in_table AND NOT line MATCHES "^\\|")
    break()
  endif()
endforeach()
list(LENGTH codes count)
if(count LESS 10)
  message(FATAL_ERROR "${DOC}'s table of exit codes has ${count} rows")
endif()

foreach(page IN LISTS PAGES)
  paramlab_read_lines("${page}" page_lines)
  set(listed "")
  foreach(raw IN LISTS page_lines)
    paramlab_line("${raw}" line)
    if(line MATCHES "^\\.BR \"([^\"]+)\" \" \\(([^)]+)\\)\"$")  # a manual page's paragraph
      list(APPEND listed "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
    elseif(line MATCHES "^  ([0-9][0-9 to]*[0-9]|[0-9]) +(both|larger|stepwise|own programs)  ")  # README.txt
      string(STRIP "${CMAKE_MATCH_1}" code)
      list(APPEND listed "${code}|${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(NOT listed STREQUAL codes)
    string(REPLACE ";" "\n" want "${codes}")
    string(REPLACE ";" "\n" got "${listed}")
    message(FATAL_ERROR "${page} lists the exit codes\n${got}\nwhere ${DOC}'s table has\n${want}")
  endif()
endforeach()
message(STATUS "exit codes: the ${count} rows of ${DOC} in each of ${PAGES}")
