# Holds the Debian changelog that the packages carry to CHANGELOG.md's form: a small changelog
# with an Unreleased section, two versions, groups, an item over several lines and the marks that
# CMake's lists trip over (semicolons, brackets) gives entries of the released versions only, each
# item on its own wrapped line under its group; a version without a section of its own gets the
# Unreleased items.
#
#   cmake -DWORK=<scratch dir> -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/debian_changelog.cmake)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/CHANGELOG.md" [[# Changelog

Words before the first version.

## [Unreleased]

### Added

- Not released yet; with [brackets].

## [1.1.0] - 2027-01-04

A paragraph that is no item.

### Added

- One item that goes on over a second line
  and a third, long enough to be wrapped at the seventy-eighth column; it keeps
  its semicolons.
- A short one.

### Fixed

- A fix [with a bracket.

## [1.0.0] - 2026-02-28

- An item before any group.
]])
set(maintainer "A Maintainer <a@example.org>")
paramlab_debian_changelog("${WORK}/CHANGELOG.md" "${WORK}/released" 1.1.0 "${maintainer}")
file(READ "${WORK}/released" released)
set(want [[paramlab (1.1.0) unstable; urgency=medium

  * Added: One item that goes on over a second line and a third, long enough
    to be wrapped at the seventy-eighth column; it keeps its semicolons.
  * Added: A short one.
  * Fixed: A fix [with a bracket.

 -- A Maintainer <a@example.org>  Mon, 04 Jan 2027 00:00:00 +0000

paramlab (1.0.0) unstable; urgency=medium

  * An item before any group.

 -- A Maintainer <a@example.org>  Sat, 28 Feb 2026 00:00:00 +0000
]])
if(NOT released STREQUAL want)
  message(FATAL_ERROR "the Debian changelog of 1.1.0 is\n${released}\nnot\n${want}")
endif()

paramlab_debian_changelog("${WORK}/CHANGELOG.md" "${WORK}/unreleased" 1.2.0 "${maintainer}")
file(READ "${WORK}/unreleased" unreleased)
string(REGEX MATCH "^paramlab \\(1\\.2\\.0\\) UNRELEASED; urgency=medium\n\n  \\* Added: Not released yet; with \\[brackets\\]\\.\n\n -- A Maintainer <a@example.org>  [A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9]+ [0-9:]+ \\+0000\n\nparamlab \\(1\\.1\\.0\\)" head "${unreleased}")
if(head STREQUAL "")
  message(FATAL_ERROR "the Debian changelog of 1.2.0, a version without its section, begins\n${unreleased}")
endif()
message(STATUS "debian changelog: released versions, groups, wrapped items and the unreleased entry as Debian writes them")
