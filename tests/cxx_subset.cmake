# The programs' C++ subset, built and linked as the programs are (against musl, where
# they are, without a C++ runtime): a program that does not fit fails the build.
add_executable(cxx_subset_check cxx_subset_check.cpp)
batchkit_for_programs(cxx_subset_check)
batchkit_link_program(cxx_subset_check)
add_test(NAME CxxSubset.FeaturesTheProgramsMayUseBuildAndRun COMMAND cxx_subset_check)
