# Run after a test program is linked: lists its tests and writes one ctest entry per
# test suite (all of the suite's tests in one process), so a run starts a few hundred
# processes rather than thousands, each of which pays the sanitizers' start-up. A suite
# that hangs is ended after 10 minutes (the slowest takes about one on two loaded cores),
# so that the run goes on and names it.
#   -DEXE=<program> -DOUT=<include file> -DPREFIX=<test name prefix> -DWORKDIR=<dir>
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with '.', maybe followed by a comment
  # naming the type parameter; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${PREFIX}${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] TIMEOUT 600)\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
