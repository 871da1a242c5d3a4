# The Windows release archive: `cmake --build build-windows --target package` makes
# batchkit-VERSION-windows-x86_64.zip from the install rules, with the programs in
# bin\, the manual pages as text in doc\ and the licence at the top.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME batchkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "batchkit authors")
set(CPACK_PACKAGE_FILE_NAME batchkit-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
include(CPack)
