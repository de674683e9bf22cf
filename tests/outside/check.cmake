# Installs a paramlab build into a prefix, builds the program of this directory against it as a
# project of its own, runs it into a failed check two procedures deep, and checks its report: every
# procedure of the chain with its function, line and file, down to the entry routine.
#
#   cmake -DBUILD=<paramlab build> -DWORK=<scratch dir> [-DEMULATOR=<runner>]
#         [-DTOOLCHAIN=<toolchain file: a name in the installed package's directory, or a path>]
#         -P check.cmake
cmake_minimum_required(VERSION 3.25)
set(here "${CMAKE_CURRENT_LIST_DIR}")
set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}")
  endif()
endfunction()

run("installing" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
set(configure ${CMAKE_COMMAND} -S "${here}" -B "${WORK}/build" -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}")
if(TOOLCHAIN)
  if(NOT IS_ABSOLUTE "${TOOLCHAIN}")
    set(TOOLCHAIN "${prefix}/lib/cmake/paramlab/${TOOLCHAIN}")
  endif()
  # A cross build looks for packages under its system root only: the package is named outright.
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-Dparamlab_DIR=${prefix}/lib/cmake/paramlab")
endif()
run("configuring the outside project" ${configure})
run("building the outside project" ${CMAKE_COMMAND} --build "${WORK}/build")

file(GLOB program LIST_DIRECTORIES false "${WORK}/build/bin/twice" "${WORK}/build/bin/twice.exe")
file(WRITE "${WORK}/input.txt" "3 20000\n")
execute_process(COMMAND ${EMULATOR} ${program} INPUT_FILE "${WORK}/input.txt" RESULT_VARIABLE code
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")

# The line of the first statement in twice.cpp that holds `text`.
function(line_of text var)
  file(STRINGS "${here}/twice.cpp" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(FIND "${line}" "${text}" at)
    if(NOT at EQUAL -1)
      set(${var} ${number} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "\"${text}\" is not in twice.cpp")
endfunction()
line_of("range_error();" check)
line_of("TWICE(B);" call_twice)
line_of("SWAP(X, Y);" call_swap)

set(a "\\$[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
string(CONCAT want
  "^Runtime error 201 at ${a}\n"
  "  ${a}  TWICE,  line ${check} of twice\\.cpp\n"
  "  ${a}  SWAP,  line ${call_twice} of twice\\.cpp\n"
  "  ${a}  program_main,  line ${call_swap} of twice\\.cpp\n"
  "  ${a}  EXE_ENTRY,  line [0-9]+ of rtl/arch/[a-z0-9_]+/entry\\.S\n"
  "\n$")
if(NOT code EQUAL 201 OR NOT out MATCHES "${want}")
  message(FATAL_ERROR "twice, built outside the tree, exits ${code} (201 wanted) with the report\n${out}${err}\n"
                      "which is not\n${want}")
endif()
message(STATUS "outside_project: built against the installed package, its report names TWICE, SWAP, "
               "program_main and EXE_ENTRY")
