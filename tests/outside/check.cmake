# Installs a paramlab build into a prefix (or unpacks its Windows development zip), builds the
# program of this directory against it as a project of its own, twice (made with
# paramlab_add_program, and linking paramlab::program itself), runs each into a failed check two
# procedures deep, and checks its report: every procedure of the chain with its function, line and
# file, down to the entry routine. Then asks the package for its components and versions, and
# checks what a missing component says.
#
#   cmake -DBUILD=<paramlab build> -DVERSION=<its version> -DWORK=<scratch dir> [-DEMULATOR=<runner>]
#         [-DTOOLCHAIN=<toolchain file: a name in the installed package's directory, or a path>]
#         [-DFROM_ZIP=ON -DSYSTEM=<the packages' system name, win32 or win64>]
#                                the prefix is the development zip that cpack makes, unpacked
#         [-DREADME=<README.md>] its example of this report must be the one printed (addresses
#                                aside, but with -DEXACT=ON or PARAMLAB_EXACT_REPORTS=1 in the
#                                environment; -DUPDATE=ON or PARAMLAB_UPDATE_REPORTS=1 rewrites it)
#         [-DCLANG=<clang++>]    builds the project with clang too, every warning an error
#         [-DIMAGE_CHECK=<script>] what the platform asks of each program's image besides: run as
#                                cmake -DIMAGES=<image;...> -P <script> on the programs built
#         -P check.cmake
cmake_minimum_required(VERSION 3.25)
# A release compares the addresses too, after rewriting the example (docs/releasing.md).
if("$ENV{PARAMLAB_EXACT_REPORTS}")
  set(EXACT ON)
endif()
if("$ENV{PARAMLAB_UPDATE_REPORTS}")
  set(UPDATE ON)
endif()
set(here "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${code}):\n${out}")
  endif()
endfunction()

# The prefix: everything installed, or the development zip alone; and one with the runtime alone.
if(FROM_ZIP)
  run("making the packages" ${CMAKE_COMMAND} -E env --unset=DESTDIR cpack -G ZIP --config "${BUILD}/CPackConfig.cmake"
      -B "${WORK}/packages")
  file(GLOB zip "${WORK}/packages/paramlab-dev-*-${SYSTEM}.zip")
  list(LENGTH zip zips)
  if(NOT zips EQUAL 1)
    message(FATAL_ERROR "cpack made ${zips} development zips (paramlab-dev-VERSION-${SYSTEM}.zip), not one")
  endif()
  # Its top folder is the programs' zip's too: unpacked side by side, the two make one folder.
  file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK}/unpacked")
  file(GLOB prefix LIST_DIRECTORIES true "${WORK}/unpacked/paramlab-*-${SYSTEM}")
  if(NOT IS_DIRECTORY "${prefix}")
    message(FATAL_ERROR "the development zip has no top folder paramlab-VERSION-${SYSTEM}")
  endif()
  file(GLOB_RECURSE programs_in_zip "${prefix}/*.exe")
  if(programs_in_zip)
    message(FATAL_ERROR "the development zip holds programs: ${programs_in_zip}")
  endif()
  set(runtime_prefix "${prefix}")
else()
  set(prefix "${WORK}/prefix")
  set(runtime_prefix "${WORK}/prefix-runtime")
  run("installing" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
  run("installing the runtime alone" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${runtime_prefix}"
      --component development)
endif()

# The configure command of a project against a prefix.
function(configure_command source binary prefix out)
  set(command ${CMAKE_COMMAND} -S "${source}" -B "${binary}" -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}" ${ARGN})
  if(TOOLCHAIN)
    set(toolchain "${TOOLCHAIN}")
    if(NOT IS_ABSOLUTE "${toolchain}")
      set(toolchain "${prefix}/lib/cmake/paramlab/${toolchain}")
    endif()
    # A cross build looks for packages under its system root only: the package is named outright.
    list(APPEND command "-DCMAKE_TOOLCHAIN_FILE=${toolchain}" "-Dparamlab_DIR=${prefix}/lib/cmake/paramlab")
  endif()
  set(${out} ${command} PARENT_SCOPE)
endfunction()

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
  "  ${a}  EXE_ENTRY,  line [0-9]+ of rtl/arch/[a-z0-9_]+/entry[a-z_]*\\.S\n"
  "\n$")
file(WRITE "${WORK}/input.txt" "3 20000\n")

# Builds the project into WORK/<name>, runs both of its programs and checks their reports.
function(build_and_check name)
  configure_command("${here}" "${WORK}/${name}" "${prefix}" configure ${ARGN})
  run("configuring the outside project (${name})" ${configure})
  run("building the outside project (${name})" ${CMAKE_COMMAND} --build "${WORK}/${name}")
  foreach(program twice twice_linked)
    file(GLOB executable LIST_DIRECTORIES false "${WORK}/${name}/bin/${program}" "${WORK}/${name}/bin/${program}.exe")
    execute_process(COMMAND ${EMULATOR} ${executable} INPUT_FILE "${WORK}/input.txt" RESULT_VARIABLE code
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT code EQUAL 201 OR NOT out MATCHES "${want}")
      message(FATAL_ERROR "${program}, built outside the tree (${name}), exits ${code} (201 wanted) with the "
                          "report\n${out}${err}\nwhich is not\n${want}")
    endif()
    set(report_${name}_${program} "${out}" PARENT_SCOPE)
    list(APPEND images "${executable}")
  endforeach()
  if(IMAGE_CHECK)
    run("checking the images of the outside project (${name})" ${CMAKE_COMMAND} "-DIMAGES=${images}"
        -P "${IMAGE_CHECK}")
  endif()
endfunction()
build_and_check(build)
if(CLANG)
  # -Werror at the link too: clang's driver warns there of arguments it does not use.
  build_and_check(build-clang "-DCMAKE_CXX_COMPILER=${CLANG}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
                  -DCMAKE_EXE_LINKER_FLAGS=-Werror)
endif()

# The README shows this report as the build with the package's own compiler prints it.
set(report_twice "${report_build_twice}")
if(README)
  file(READ "${README}" readme)
  string(REGEX MATCH "```\n(Runtime error 201 at [^`]*  TWICE,[^`]*)```" block "${readme}")
  set(example "${CMAKE_MATCH_1}")
  set(shown "${example}")
  set(printed "${report_twice}")
  if(NOT EXACT)
    string(REGEX REPLACE "${a}" "$ADDRESS" shown "${shown}")
    string(REGEX REPLACE "${a}" "$ADDRESS" printed "${printed}")
  endif()
  if(UPDATE AND NOT example STREQUAL report_twice)
    string(REPLACE "${example}" "${report_twice}" readme "${readme}")
    file(WRITE "${README}" "${readme}")
    message(STATUS "rewrote the report of twice in ${README} with what the build prints")
  elseif(NOT shown STREQUAL printed)
    message(FATAL_ERROR "${README} shows the report of twice as\n${example}\nwhere the build prints\n"
                        "${report_twice}")
  endif()
endif()

# What the package answers: each request with the prefix it goes to and what configuring says
# ("" when it must succeed).
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" version "${VERSION}")
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR minor_after "${minor} + 2")
if(FROM_ZIP)
  set(programs_there "the component programs is not installed beside the runtime")
else()
  set(programs_there "")
endif()
set(requests
  "${major}.${minor}...${major}.${minor_after}|runtime|${prefix}|"
  "${major}.${minor}...<${major}.${minor_after}|runtime,programs|${prefix}|${programs_there}"
  "${major}.${minor}|programs|${runtime_prefix}|the component programs is not installed beside the runtime"
  "${major}.${minor}|nosuch|${prefix}|paramlab has no component \"nosuch\""
  "0.0.1...<${major}.${minor}|runtime|${prefix}|compatible with requested version")
set(index 0)
foreach(request IN LISTS requests)
  string(REPLACE "|" ";" fields "${request}")
  list(GET fields 0 wanted_version)
  list(GET fields 1 components)  # separated by commas, which a list of arguments keeps
  list(GET fields 2 request_prefix)
  list(GET fields 3 says)
  math(EXPR index "${index} + 1")
  configure_command("${here}/components" "${WORK}/components-${index}" "${request_prefix}" configure
                    "-DWANTED_VERSION=${wanted_version}" "-DWANTED_COMPONENTS=${components}")
  execute_process(COMMAND ${configure} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")  # CMake wraps its messages
  if(says STREQUAL "" AND NOT code EQUAL 0)
    message(FATAL_ERROR "find_package(paramlab ${wanted_version} COMPONENTS ${components}) fails:\n${out}")
  elseif(NOT says STREQUAL "" AND (code EQUAL 0 OR NOT flat MATCHES "${says}"))
    message(FATAL_ERROR "find_package(paramlab ${wanted_version} COMPONENTS ${components}) in ${request_prefix} "
                        "does not fail with \"${says}\" (${code}):\n${out}")
  endif()
endforeach()

message(STATUS "outside_project: built against the installed package, with paramlab_add_program and linking "
               "paramlab::program, its reports name TWICE, SWAP, program_main and EXE_ENTRY; the package "
               "answers versions, ranges and components")
