# The RPM package, made beside the Debian package by the same package target where
# rpmbuild is found: batchkit-VERSION-RELEASE.ARCH.rpm, from the same installed tree
# and the same facts (name, version, summary, description, maintainer), with the
# programs in /usr/bin, the pages compressed in /usr/share/man, the licence in
# /usr/share/licenses/batchkit and CHANGELOG.md in /usr/share/doc/batchkit. At
# package time package_steps.cmake makes its %changelog from CHANGELOG.md and runs
# rpm_files.cmake. Included by packaging/CMakeLists.txt after the shared settings.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE ${BATCHKIT_LICENSE})
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
# Debian writes a summary in lower case, RPM systems with a capital.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(BATCHKIT_RPM_ARCH)  # a cross build's, named by its toolchain file
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${BATCHKIT_RPM_ARCH})
endif()
# Installed where it was built for: a package of programs has nothing to relocate.
set(CPACK_PACKAGE_RELOCATABLE OFF)
# Single-threaded xz, which every rpm since RHEL 6 reads, and the same bytes each time.
set(CPACK_RPM_COMPRESSION_TYPE xz)
# The folders that the system's own packages hold are not claimed.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1
  /usr/share/man/man5 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/batchkit/LICENSE"
  "%doc /usr/share/doc/batchkit/CHANGELOG.md")

# Definitions for rpmbuild, so that the package is the same whatever the machine:
# - the packager, which the Packager tag takes;
# - a fixed build host, SOURCE_DATE_EPOCH as the build time, and as the latest time of
#   a file (package_tree.cmake gives every file that time; a build under faketime
#   sees them later);
# - none of the host's steps after the install (brp-compress, brp-strip and the rest):
#   the tree is ready, and the programs stay the very files of the .deb;
# - no /usr/lib/.build-id links, which only a package of debug information needs.
# The static programs need no dynamic loader, yet rpm reads a requirement of one from
# their hash section (rtld(GNU_HASH)): it is left out. A dynamically linked program
# requires its libraries, as rpm finds them.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${BATCHKIT_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define __os_install_post %{nil}
%define _build_id_links none")
if(BATCHKIT_STATIC_PROGRAMS)
  string(APPEND CPACK_RPM_SPEC_MORE_DEFINE "\n%global __requires_exclude ^rtld[(]GNU_HASH[)]$")
endif()

# The settings stay for the spec file (rpm_spec.cmake) where rpmbuild is missing.
find_program(BATCHKIT_RPMBUILD rpmbuild)
if(BATCHKIT_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
else()
  message(STATUS "rpmbuild not found: the package target makes no RPM package (Debian: apt-get install rpm)")
endif()
