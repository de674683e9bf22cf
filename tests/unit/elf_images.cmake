# The ELF reader's test images: tests/unit/elf_test_image.cpp built by the tool chain in each class
# the platform file names (PARAMLAB_ELF_TEST_IMAGES, NAME:FLAG,FLAG...), each also stripped of its
# debug information, for tests/unit/debuginfo_elf_test.cpp in rtl_tests.
#
# Included by tests/CMakeLists.txt (PARAMLAB_TEST_PARTS of the platform file). An image the compiler
# cannot make (-m32 without the 32-bit libraries) fails the configuration: the test would otherwise
# read no image of that class and prove nothing of it.
set(elf_images_dir ${CMAKE_CURRENT_BINARY_DIR}/elf_images)
set(elf_image_source ${CMAKE_CURRENT_LIST_DIR}/elf_test_image.cpp)
set(elf_image_files "")
set(elf_image_names "")
foreach(entry IN LISTS PARAMLAB_ELF_TEST_IMAGES)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 flags)
  string(REPLACE "," ";" flags "${flags}")
  # Plain flags of the tool chain's own, none of the build's checkers: the images are data.
  set(image_flags ${flags} -g -O0 -no-pie -fno-pie "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
  try_compile(elf_image_builds SOURCES ${elf_image_source} COMPILE_DEFINITIONS ${flags}
              LINK_OPTIONS ${flags} OUTPUT_VARIABLE elf_image_output)
  if(NOT elf_image_builds)
    list(JOIN flags " " shown)
    message(FATAL_ERROR "The ELF reader's test image ${name} needs a program built with ${shown}, which "
                        "${CMAKE_CXX_COMPILER} cannot make (for -m32: the 32-bit C and C++ libraries, "
                        "the package g++-12-multilib, which scripts/setup installs):\n${elf_image_output}")
  endif()
  set(image ${elf_images_dir}/${name})
  add_custom_command(OUTPUT ${image} ${image}.stripped
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${elf_images_dir}
                     COMMAND ${CMAKE_CXX_COMPILER} ${image_flags} -o ${image} ${elf_image_source}
                     COMMAND ${CMAKE_STRIP} -g -o ${image}.stripped ${image}
                     DEPENDS ${elf_image_source} VERBATIM)
  list(APPEND elf_image_files ${image} ${image}.stripped)
  list(APPEND elf_image_names ${name})
endforeach()
add_custom_target(elf_test_images DEPENDS ${elf_image_files})
add_dependencies(rtl_tests elf_test_images)
list(JOIN elf_image_names "," elf_image_names)
target_compile_definitions(rtl_tests PRIVATE "PARAMLAB_ELF_IMAGES_DIR=\"${elf_images_dir}\""
                                             "PARAMLAB_ELF_IMAGES=\"${elf_image_names}\"")
