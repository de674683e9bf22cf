# Holds the report examples of docs/using.md to the build: each fenced block that starts with a
# command ("$ ...") and shows a report is run with the build's programs first on the PATH, and its
# output must be the rest of the block (line ends aside). With -DUPDATE=ON the blocks are rewritten
# with what the build prints instead.
#
# Every change to the runtime moves its code, so by default the addresses are compared as eight
# hexadecimal digits and only noted when they differ: everything else (the error, each frame's
# function, line and file, their order) must match. -DEXACT=ON compares the addresses too; a
# release runs it after -DUPDATE=ON (docs/releasing.md).
#
#   cmake -DBUILD=<paramlab build> -DDOC=<docs/using.md> [-DUPDATE=ON | -DEXACT=ON] -P report_examples.cmake
#
# In ctest: PARAMLAB_UPDATE_REPORTS=1 and PARAMLAB_EXACT_REPORTS=1 in the environment do the same.
cmake_minimum_required(VERSION 3.25)
if("$ENV{PARAMLAB_EXACT_REPORTS}")
  set(EXACT ON)
endif()
if("$ENV{PARAMLAB_UPDATE_REPORTS}")
  set(UPDATE ON)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/text_lines.cmake)

paramlab_read_lines("${DOC}" lines)
set(blocks "")  # each block's text, command line first; kept in variables block_N
set(count 0)
set(in_block FALSE)
foreach(raw IN LISTS lines)
  paramlab_line("${raw}" line)
  if(line MATCHES "^```")
    if(in_block)
      if(block MATCHES "^\\$ " AND block MATCHES "\nRuntime error")
        math(EXPR count "${count} + 1")
        set(block_${count} "${block}")
      endif()
      set(in_block FALSE)
    else()
      set(in_block TRUE)
      set(block "")
    endif()
  elseif(in_block)
    string(APPEND block "${line}\n")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${DOC} shows no report example (a fenced block of a command and its report)")
endif()

file(READ "${DOC}" doc)
set(moved "")  # every example that differs
set(stale "")  # those that differ in more than their addresses (in all with EXACT)
foreach(index RANGE 1 ${count})
  set(block "${block_${index}}")
  string(REGEX MATCH "^\\$ ([^\n]*)\n" first "${block}")
  set(command "${CMAKE_MATCH_1}")
  string(LENGTH "${first}" skip)
  string(SUBSTRING "${block}" ${skip} -1 shown)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${BUILD}/bin:$ENV{PATH}" sh -c "${command}"
                  OUTPUT_VARIABLE printed ERROR_VARIABLE printed TIMEOUT 60)
  string(REPLACE "\r\n" "\n" printed "${printed}")
  if(NOT printed STREQUAL shown)
    string(APPEND moved "$ ${command}\nprints\n${printed}where ${DOC} shows\n${shown}\n")
    string(REPLACE "${block}" "${first}${printed}" doc "${doc}")
    set(address "\\$[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
    string(REGEX REPLACE "${address}" "$ADDRESS" printed_masked "${printed}")
    string(REGEX REPLACE "${address}" "$ADDRESS" shown_masked "${shown}")
    if(EXACT OR NOT printed_masked STREQUAL shown_masked)
      set(stale "${moved}")
    endif()
  endif()
endforeach()
set(rewrite "cmake -DBUILD=${BUILD} -DDOC=${DOC} -DUPDATE=ON -P ${CMAKE_CURRENT_LIST_FILE}")
if(moved STREQUAL "")
  message(STATUS "report examples: the ${count} of ${DOC} are what the build prints")
elseif(stale STREQUAL "" AND NOT UPDATE)
  message(STATUS "report examples: the ${count} of ${DOC} are what the build prints, but for addresses that "
                 "have moved (a release rewrites them: ${rewrite}):\n${moved}")
elseif(UPDATE)
  file(WRITE "${DOC}" "${doc}")
  message(STATUS "report examples: rewrote ${DOC} with what the build prints:\n${moved}")
else()
  message(FATAL_ERROR "a report example of ${DOC} is not what the build prints (rewrite them with "
                      "${rewrite}):\n${stale}")
endif()
