# The search's signature: the node count of `quentar bench` must be the one recorded in
# tests/bench_signature. A change to the search that alters it on purpose records the new count
# (and says why in its commit message).
execute_process(COMMAND ${BINARY} bench OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quentar bench ended with status ${status}")
endif()
if(NOT output MATCHES "Nodes searched: ([0-9]+)")
  message(FATAL_ERROR "no node count in the bench output:\n${output}")
endif()
set(nodes ${CMAKE_MATCH_1})
file(STRINGS ${SIGNATURE} expected LIMIT_COUNT 1)
if(NOT nodes STREQUAL expected)
  message(FATAL_ERROR "bench signature ${nodes}, recorded ${expected} (tests/bench_signature)")
endif()
message(STATUS "bench signature ${nodes}")
