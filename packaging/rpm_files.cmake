# Run by CPack on the installed tree before it becomes the RPM package, after
# linux_files.cmake: puts the documents where an RPM system keeps them.
# - The licence in /usr/share/licenses/batchkit, whose files rpm keeps even when told
#   to install no documentation.
# - CHANGELOG.md in /usr/share/doc/batchkit. The package's own %changelog is made from
#   its releases (rpm_changelog.cmake).
cmake_minimum_required(VERSION 3.25)

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})

file(MAKE_DIRECTORY ${root}/share/licenses/${CPACK_PACKAGE_NAME})
file(RENAME ${doc}/LICENSE ${root}/share/licenses/${CPACK_PACKAGE_NAME}/LICENSE)
file(COPY_FILE ${CPACK_BATCHKIT_SOURCE_DIR}/CHANGELOG.md ${doc}/CHANGELOG.md)
