# Run by CPack on the installed tree before it becomes the .deb, after
# linux_files.cmake: turns it into what Debian expects of a package.
# - /usr/share/doc/batchkit/copyright: the licence in Debian's machine-readable form,
#   made from LICENSE, which it replaces.
# - /usr/share/doc/batchkit/changelog.Debian.gz, made from CHANGELOG.md.
# - With static programs, the lintian override that says why they are static.
cmake_minimum_required(VERSION 3.25)

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
set(source ${CPACK_BATCHKIT_SOURCE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake)

# copyright: "Copyright (c) YEAR HOLDER" of LICENSE, and its text from "Permission"
# on, each line indented by one space and an empty line written as " .".
file(READ ${source}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n.*\n(Permission .*)$")
  message(FATAL_ERROR "LICENSE: no copyright line and permission text found")
endif()
set(holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE ${doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${text}\n")
file(REMOVE ${doc}/LICENSE)

include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)
debian_changelog(${source}/CHANGELOG.md ${doc}/changelog.Debian)
gzip_file(${doc}/changelog.Debian)

# Static on purpose, which lintian asks to be said. It takes a static-PIE program, an
# ELF file of the PIE type that names no library, for a shared library that fails to
# name its own; a plain static one (where the C library has no static-PIE start
# file) it reports as such.
if(CPACK_BATCHKIT_STATIC)
  if(CPACK_BATCHKIT_STATIC_PIE)
    set(kind "They are static-PIE executables,\n# not shared libraries; they need no library at all.")
    set(tag shared-library-lacks-prerequisites)
  else()
    set(kind "This C library has no start file\n# for static-PIE programs: they are plain static.")
    set(tag statically-linked-binary)
  endif()
  file(WRITE ${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}
    "# Static on purpose: a program without a dynamic loader and without libraries to\n"
    "# map starts in about a third of the time of the same program linked dynamically,\n"
    "# and scripts start these programs many times. ${kind}\n"
    "${CPACK_PACKAGE_NAME}: ${tag} [usr/bin/*]\n")
endif()
