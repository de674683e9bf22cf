# console-listener's command line as a user meets it: --help and --version end with 0 and print
# their text, an unknown option names itself beside the usage and ends with 2.
#   cmake -DLISTENER=<console-listener> [-DEMULATOR=<runner>] -DVERSION=<x.y.z> -P listener_options.cmake
cmake_minimum_required(VERSION 3.25)

function(expect_run args want_code want_out want_err)
  execute_process(COMMAND ${EMULATOR} "${LISTENER}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  string(REPLACE "\r" "" out "${out}")
  string(REPLACE "\r" "" err "${err}")
  if(NOT code STREQUAL want_code OR NOT out MATCHES "${want_out}" OR NOT err MATCHES "${want_err}")
    message(FATAL_ERROR "console-listener ${args}: exit ${code}, wanted ${want_code}\n"
                        "out: ${out}\nerr: ${err}")
  endif()
endfunction()

string(REPLACE "." "\\." version_pattern "${VERSION}")
expect_run("--help" 0 "^usage: console-listener .*--take second .*--version +print the version" "^$")
expect_run("--version" 0 "^console-listener \\(paramlab\\) ${version_pattern}\n$" "^$")
expect_run("--bogus" 2 "^$" "^console-listener: unknown option --bogus\nusage: console-listener ")
message(STATUS "listener_options: --help, --version and an unknown option answer as they should")
