# The Windows installer beside the ZIP: `cmake --build build-windows --target package`
# makes batchkit-VERSION-windows-ARCH.msi too. windows_msi.cmake runs after the ZIP
# is made and turns the tree the ZIP was made of into the installer, so both hold the
# same files. Without wixl, msibuild and faketime (Debian packages wixl, msitools and
# faketime) the package target makes the ZIP alone.
find_program(BATCHKIT_WIXL wixl)
find_program(BATCHKIT_MSIBUILD msibuild)
# The package step runs with SOURCE_DATE_EPOCH set (packaging/package_time.cmake), and
# then windows_msi.cmake stamps the installer with it through faketime.
find_program(BATCHKIT_FAKETIME faketime)
if(BATCHKIT_WIXL AND BATCHKIT_MSIBUILD AND (BATCHKIT_FAKETIME OR NOT BATCHKIT_SOURCE_DATE_EPOCH))
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows_msi.cmake)
  set(CPACK_BATCHKIT_WIXL ${BATCHKIT_WIXL})
  set(CPACK_BATCHKIT_MSIBUILD ${BATCHKIT_MSIBUILD})
else()
  message(STATUS "wixl, msibuild or faketime not found: the package target makes no installer")
endif()

if(NOT BATCHKIT_TESTS)
  return()
endif()

# Windows 7 SP1 and later: no program imports a call that Windows 7 lacks; and the
# check refuses a program that imports one of Windows 8.
get_property(programs GLOBAL PROPERTY BATCHKIT_PROGRAMS)
set(executables "")
foreach(program IN LISTS programs)
  list(APPEND executables $<TARGET_FILE:${program}>)
endforeach()
set(import_check ${CMAKE_CURRENT_LIST_DIR}/check-windows-imports.sh)
add_test(NAME windows_imports COMMAND bash ${import_check} ${CMAKE_OBJDUMP} ${executables})
add_executable(windows8_import ${PROJECT_SOURCE_DIR}/tests/packaging/windows8_import.cpp)
add_test(NAME windows_imports_refuses_windows8
  COMMAND bash -c [[out=$("$@" 2>&1) && exit 1; grep -F "imports GetSystemTimePreciseAsFileTime from kernel32.dll" <<<"$out"]]
          check ${import_check} ${CMAKE_OBJDUMP} $<TARGET_FILE:windows8_import>)

# The installer (packaging/check-msi.sh says what each mode checks); a mode skips
# where its tools are missing.
foreach(mode tables same wine)
  add_test(NAME windows_msi_${mode}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-msi.sh ${mode} ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_msi_${mode} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
