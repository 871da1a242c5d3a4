# Run by CPack on the installed tree before it becomes the package, for every
# generator, after the generator's own steps, so that the package holds the same
# bytes whatever the umask of the build: folders and programs get mode 0755, every
# other file 0644. Under a umask of 077 the folders and what the packaging steps
# write would be 0700 and 0600. With SOURCE_DATE_EPOCH set every entry's time is it:
# rpm takes the times of the files, which the build and the checkout gave them.
cmake_minimum_required(VERSION 3.25)

# _for_tree(WHAT FIND_ARGUMENTS...): runs find over the tree with FIND_ARGUMENTS.
function(_for_tree what)
  execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} of the package tree failed")
  endif()
endfunction()

# _set_modes(MODE FIND_TESTS...): MODE for every entry of the tree that find selects.
function(_set_modes mode)
  _for_tree("chmod ${mode}" ${ARGN} -exec chmod ${mode} {} +)
endfunction()

# A file that its owner may run is a program.
_set_modes(0755 -type d)
_set_modes(0755 -type f -perm -u+x)
_set_modes(0644 -type f ! -perm -u+x)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  _for_tree("touch" -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +)
endif()
