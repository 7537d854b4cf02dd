# The program's resources (icon, manifest, version block) from the one version value,
# "<major>.<minor>.<patch>+<build>".
function(velmo_host_resources version out_file)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$")
    message(FATAL_ERROR "VELMO_VERSION must read <major>.<minor>.<patch>+<build>, not '${version}'")
  endif()
  set(VELMO_VERSION_TEXT "${version}")
  set(VELMO_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
  set(VELMO_HOST_WIN_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/velmo.rc.in ${out_file} @ONLY)
endfunction()
