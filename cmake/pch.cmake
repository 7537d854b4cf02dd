# Precompiled headers: the standard, Qt and QCoro headers that make up nine tenths of every
# unit after preprocessing. Each set is compiled once, by a small target of its own, and every
# target of that kind reuses it (REUSE_FROM), so a build parses them three times, not 500:
#   core:  no widgets: the platform, api, core and data layers
#   gui:   core's and the widgets: the layers above data, the benchmarks, the gallery
#   tests: gui's, GoogleTest and Qt Test: the test support and the test programs
# Only outside headers go in: a change to the project's own headers never rebuilds a set.
# A precompiled header serves only units compiled with the same options, so every user is
# position-independent, as the owners are; -Winvalid-pch names a set that a unit cannot use
# rather than leave a silent slow build (a warning even in CI's build: the unit still builds).
# clang's sets also instantiate the templates their headers use (CMake's default there), so
# their users do not. The fuzz build turns them off: its layers differ in their options, which
# clang's sets refuse.
option(VELMO_PCH "Precompile the common standard, Qt and QCoro headers" ON)

# The compiler cache takes a unit built with a precompiled header only when told to ignore
# what such a header changes: its time stamps and the macros it defines. Its depend mode reads
# a unit's headers from the compiler's own dependency list: a miss then costs no second run of
# the preprocessor (about a sixth of a unit's time here).
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(velmo_ccache_env CCACHE_DEPEND=1)
  if(VELMO_PCH)
    list(APPEND velmo_ccache_env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${velmo_ccache_env} ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# clang writes the header files' times into its sets and checks them: without that, the cache
# can take a set and the units built with it.
set(velmo_pch_options)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(velmo_pch_options "SHELL:-Xclang -fno-pch-timestamp")
endif()

set(VELMO_PCH_CORE
  <algorithm> <array> <cmath> <cstdint> <exception> <functional> <map> <memory> <optional>
  <stdexcept> <string> <type_traits> <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDebug> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
  <QLocale> <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList>
  <QTimeZone> <QTimer> <QUrl> <QVariant>
  <QCoro/QCoroTask>)
set(VELMO_PCH_GUI ${VELMO_PCH_CORE}
  <QAbstractButton> <QAccessible> <QAccessibleWidget> <QApplication> <QColor> <QEvent>
  <QFontMetricsF> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent>
  <QPainter> <QPainterPath> <QScrollArea> <QScrollBar> <QTextEdit> <QVBoxLayout> <QWidget>)
set(VELMO_PCH_TESTS ${VELMO_PCH_GUI}
  <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTemporaryDir> <QTest>)

# velmo_pch_owner(<kind> <libraries...>): a target that compiles the set of that kind. It
# links what its users link, so that it sees the same definitions (Qt's headers test some).
# velmo_pch_owner(<kind> TARGET <target>): that target compiles the set (it is one of the users).
function(velmo_pch_owner kind)
  if(NOT VELMO_PCH)
    return()
  endif()
  string(TOUPPER ${kind} upper)
  if(ARGV1 STREQUAL "TARGET")
    set(owner ${ARGV2})
  else()
    set(owner velmo_pch_${kind})
    set(stub ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Compiles the ${kind} precompiled header only.\n")
    add_library(${owner} OBJECT ${stub})
    target_link_libraries(${owner} PRIVATE ${ARGN})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  endif()
  set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(${owner} PRIVATE ${VELMO_PCH_${upper}})
  target_compile_options(${owner} PRIVATE -Winvalid-pch -Wno-error=invalid-pch ${velmo_pch_options})
  set_property(GLOBAL PROPERTY VELMO_PCH_OWNER_${kind} ${owner})
endfunction()

# velmo_pch(<kind> <targets...>): these targets reuse the set of that kind. Targets that a
# filtered build (VELMO_ONLY) left out or left empty are passed over.
function(velmo_pch kind)
  if(NOT VELMO_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY VELMO_PCH_OWNER_${kind})
  foreach(target ${ARGN})
    if(NOT TARGET ${target} OR target STREQUAL owner)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    target_compile_options(${target} PRIVATE -Winvalid-pch -Wno-error=invalid-pch ${velmo_pch_options})
  endforeach()
endfunction()
