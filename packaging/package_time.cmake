# Read by cpack before it installs the files to package (CPACK_PROJECT_CONFIG_FILE):
# SOURCE_DATE_EPOCH is the build's (cmake/reproducible.cmake) for the whole run,
# unless the caller set it for cpack. CPack takes the time of every archive member
# from it, and strip writes it as the time stamp of a Windows program it strips.
# (Included by cpack without a policy version: the tests compare strings.)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "${CPACK_BATCHKIT_SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_BATCHKIT_SOURCE_DATE_EPOCH}")
endif()
