# The Windows release archive: `cmake --build build-windows --target package` makes
# batchkit-VERSION-windows-ARCH.zip from the install rules, with the programs in bin\,
# the manual pages as HTML in doc\, and README-Windows.txt and the licence at the top
# (windows_docs.cmake). ARCH is the toolchain file's BATCHKIT_WINDOWS_ARCH: x86_64, or
# x86 for the 32-bit programs.
include(${CMAKE_CURRENT_LIST_DIR}/windows_docs.cmake)
install(FILES ${BATCHKIT_WINDOWS_DOCS} DESTINATION .)
install(FILES ${BATCHKIT_WINDOWS_PAGES} DESTINATION doc)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME batchkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "batchkit authors")
if(NOT BATCHKIT_WINDOWS_ARCH)
  message(FATAL_ERROR "BATCHKIT_WINDOWS_ARCH (x86_64 or x86), which the toolchain files cmake/mingw-w64-*.cmake "
    "set, names the Windows packages' architecture")
endif()
set(CPACK_PACKAGE_FILE_NAME batchkit-${PROJECT_VERSION}-windows-${BATCHKIT_WINDOWS_ARCH})
set(CPACK_BATCHKIT_WINDOWS_ARCH ${BATCHKIT_WINDOWS_ARCH})
set(CPACK_STRIP_FILES ON)
# The same bytes from every build of the same sources (cmake/reproducible.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/package_tree.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/zip_members.cmake)
set(CPACK_BATCHKIT_SOURCE_DATE_EPOCH "${BATCHKIT_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/package_time.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
include(CPack)
