# VELMO_ONLY: a regular expression over paths relative to the source root. When set, a build
# compiles only the matching sources (plus the shared test main), so that one area can be built and
# tested while others are being written. Unset in every real build.
set(VELMO_ONLY "" CACHE STRING "Build only sources whose path matches this expression")

function(velmo_only_filter out_var)
  set(result)
  foreach(f ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    if(VELMO_ONLY STREQUAL "" OR rel MATCHES "${VELMO_ONLY}"
       OR rel STREQUAL "tests/support/test_main.cpp")
      list(APPEND result ${f})
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
