# The manual pages and the Windows zips' README.txt and README-dev.txt, made from their templates
# (docs/man/*.1.in, docs/windows-readme.txt.in, docs/windows-dev-readme.txt.in) with the build's
# version and what docs/using.md holds once for all of them: the table of exit codes and the
# example of a report.
include(${CMAKE_CURRENT_LIST_DIR}/text_lines.cmake)

# Markdown's inline marks in a cell of the table, as the man page writes them: code and bold in
# bold, every backslash and minus escaped.
function(paramlab_markdown_to_man text out)
  string(REPLACE "\\|" "|" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "\\\\fB\\1\\\\fR" text "${text}")
  string(REGEX REPLACE "\\*\\*([^*]*)\\*\\*" "\\\\fB\\1\\\\fR" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The same cell as plain text.
function(paramlab_markdown_to_text text out)
  string(REPLACE "\\|" "|" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "\\1" text "${text}")
  string(REGEX REPLACE "\\*\\*([^*]*)\\*\\*" "\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# paramlab_read_using(using): sets, in the caller's scope,
#   paramlab_exit_codes_man   the table of exit codes as man-page paragraphs (.TP),
#   paramlab_exit_codes_text  the same as plain text in columns, 78 wide,
#   paramlab_report_man       the first report example (a fenced block that starts with "$ " and
#                             holds "Runtime error") in no-fill mode, command line included.
# The table is the one under the header "| Exit code | Program | What the student did |".
function(paramlab_read_using using)
  paramlab_read_lines("${using}" lines)
  set(man "")
  set(text "")
  set(in_table FALSE)
  set(rows 0)
  set(block "")
  set(in_block FALSE)
  set(report "")
  foreach(raw IN LISTS lines)
    paramlab_line("${raw}" line)
    if(line STREQUAL "| Exit code | Program | What the student did |")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^\\|---")
    elseif(in_table AND line MATCHES "^\\| ([^|]+) \\| ([^|]+) \\| (.+) \\|$")
      set(code "${CMAKE_MATCH_1}")
      set(program "${CMAKE_MATCH_2}")
      set(what "${CMAKE_MATCH_3}")
      paramlab_markdown_to_man("${what}" what_man)
      string(APPEND man ".TP\n.BR \"${code}\" \" (${program})\"\n${what_man}\n")
      paramlab_markdown_to_text("${what}" what_text)
      string(LENGTH "${code}" code_width)
      string(LENGTH "${program}" program_width)
      math(EXPR code_pad "12 - ${code_width}")
      math(EXPR program_pad "14 - ${program_width}")
      string(REPEAT " " ${code_pad} code_gap)
      string(REPEAT " " ${program_pad} program_gap)
      paramlab_wrap("${what_text}" 78 "  ${code}${code_gap}${program}${program_gap}" "                            "
                    wrapped)
      string(APPEND text "${wrapped}")
      math(EXPR rows "${rows} + 1")
    elseif(in_table AND line MATCHES "^\\|")
      message(FATAL_ERROR "${using}: a row of the exit codes that is not \"| code | program | what |\": ${line}")
    elseif(in_table)
      set(in_table FALSE)
    elseif(line MATCHES "^```")
      if(in_block AND report STREQUAL "" AND block MATCHES "^\\$ " AND block MATCHES "\nRuntime error")
        set(report "${block}")
      endif()
      if(in_block)
        set(in_block FALSE)
      else()
        set(in_block TRUE)
        set(block "")
      endif()
    elseif(in_block)
      if(block STREQUAL "" AND NOT line MATCHES "^\\$ ")
        set(block "-")  # not a command's output: never the report example
      endif()
      string(APPEND block "${line}\n")
    endif()
  endforeach()
  if(rows EQUAL 0)
    message(FATAL_ERROR "${using} has no table \"| Exit code | Program | What the student did |\"")
  endif()
  if(report STREQUAL "")
    message(FATAL_ERROR "${using} has no report example (a fenced block that starts with \"$ \" and holds \"Runtime error\")")
  endif()
  string(REPLACE "\\" "\\e" report "${report}")
  string(REPLACE "-" "\\-" report "${report}")
  string(REGEX REPLACE "\n$" "" report "${report}")
  set(paramlab_exit_codes_man "${man}" PARENT_SCOPE)
  set(paramlab_exit_codes_text "${text}" PARENT_SCOPE)
  set(paramlab_report_man ".nf\n${report}\n.fi" PARENT_SCOPE)
endfunction()

paramlab_read_using(${PROJECT_SOURCE_DIR}/docs/using.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/using.md)
set(PARAMLAB_MAN_DIR ${PROJECT_BINARY_DIR}/man)
foreach(page larger stepwise console-listener)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1.in ${PARAMLAB_MAN_DIR}/${page}.1 @ONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE DOS)
# The development zip's README names the toolchain file that comes with it, and the step after each
# link that the package adds (PARAMLAB_POST_LINK).
get_filename_component(paramlab_toolchain_name "${PARAMLAB_INSTALLED_TOOLCHAIN}" NAME)
set(paramlab_post_link_note "")
if(PARAMLAB_POST_LINK)
  get_filename_component(paramlab_post_link_name "${PARAMLAB_POST_LINK}" NAME)
  string(CONCAT paramlab_post_link_note
    "After each link the package clears the program's large-address-aware bit\r\n"
    "(lib/cmake/paramlab/${paramlab_post_link_name}, which a POSIX sh runs: a Linux\r\n"
    "machine has one; on Windows, the shell that comes with the compilers), so that\r\n"
    "Windows keeps the program's memory below 4 GiB, where the hand-off of its screen\r\n"
    "to a listening environment reaches it.\r\n\r\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-dev-readme.txt.in ${PROJECT_BINARY_DIR}/README-dev.txt @ONLY
               NEWLINE_STYLE DOS)
