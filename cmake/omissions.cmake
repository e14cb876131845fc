# SPDX-License-Identifier: LGPL-2.1-or-later
# What the build leaves out is said, never dropped quietly. With
# -DQISONG_REQUIRE_ALL=ON (CI) any omission is a configure error and a test
# may not skip itself, so a green run means every part was built and run.
option(QISONG_REQUIRE_ALL "Fail the configure step when a part would be left out" OFF)

# qisong_left_out(WHAT WHY)
function(qisong_left_out what why)
  if(QISONG_REQUIRE_ALL)
    message(FATAL_ERROR "${what} would be left out: ${why}")
  endif()
  message(STATUS "Left out: ${what} (${why})")
endfunction()

# Under QISONG_REQUIRE_ALL a test of this directory that ends with the skip
# status fails instead, except the reruns as an unprivileged user, which
# skip only when not run as root.
function(qisong_no_skipped_tests)
  if(NOT QISONG_REQUIRE_ALL)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test MATCHES "^unprivileged\\.")
      set_property(TEST ${test} PROPERTY SKIP_RETURN_CODE)
    endif()
  endforeach()
endfunction()
