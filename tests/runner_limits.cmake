# The limits of the test support's runners, which keep a runaway program from filling
# the disk or holding a test up.
batchkit_test(runner_limits_test SOURCES runner_limits_test.cpp PLATFORM none)
