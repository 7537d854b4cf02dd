# The Windows host's logic in portable C++: no system header, no toolkit. Included by the main
# build (for its tests) and by the Windows build of the host.
set(VELMO_HOST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(velmo_host_core STATIC
  ${VELMO_HOST_DIR}/core/engine_window.cpp
  ${VELMO_HOST_DIR}/core/startup.cpp
  ${VELMO_HOST_DIR}/core/text.cpp
  ${VELMO_HOST_DIR}/core/win32_window.cpp)
target_include_directories(velmo_host_core PUBLIC
  ${VELMO_HOST_DIR}/core ${VELMO_HOST_DIR}/plugins ${VELMO_HOST_DIR}/../platform/engine)
target_compile_features(velmo_host_core PUBLIC cxx_std_20)
