# Names typed outside the code page, end to end: the file of the name typed is read or
# created, never a look-alike, paths of 300 characters included; and what is shown of
# names and arguments.
batchkit_test(typed_names_test
  SOURCES typed_names_test.cpp
  PLATFORM none
  PROGRAMS cellpick colcopy arglist ZEPT)

# Windows: the name handed to the system for a name that is not on the command line,
# in the long form (\\?\) when it is long.
if(WIN32)
  batchkit_test(system_names_test SOURCES system_names_test.cpp PLATFORM names)
endif()
