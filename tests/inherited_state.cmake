# What a program inherits from whatever started it, end to end: signals blocked or
# ignored, a standard input that is a socket, and a standard output in non-blocking
# mode.
batchkit_test(inherited_state_test
  SOURCES inherited_state_test.cpp
  PLATFORM none
  PROGRAMS cellpick colcopy colmerge colmerge2 ZEPT progname argcount arglist)
