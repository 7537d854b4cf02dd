# Precompiled headers (VELMO_PCH): the Qt and standard headers that nearly every unit parses.
# One header is compiled per kind of target and the others of that kind reuse it, since a
# precompiled header only serves units compiled with the same options: the layers without
# widgets, the layers with widgets (both position-independent, for the library), and the
# programs (tests, tools, benchmarks).
option(VELMO_PCH "Precompile the common Qt and standard headers" OFF)

set(VELMO_PCH_QT
  <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QPointer> <QVariant> <QDateTime>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QTimer>
  <algorithm> <functional> <memory> <optional> <stdexcept> <utility> <vector>)
set(VELMO_PCH_BASE ${VELMO_PCH_QT} <QCoro/QCoroTask>)
set(VELMO_PCH_WIDGETS ${VELMO_PCH_BASE}
  <QWidget> <QPainter> <QHBoxLayout> <QVBoxLayout> <QLabel> <QApplication>)

# The compiler cache takes units with a precompiled header only when told to ignore what such
# a header changes (its time stamps and the macros it defines).
if(VELMO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# velmo_pch(<target> <owner> <headers variable>): the first target named as owner compiles the
# headers; later ones reuse its result.
function(velmo_pch target owner headers_var)
  if(NOT VELMO_PCH OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_property(owned GLOBAL PROPERTY VELMO_PCH_OWNER_${owner})
  if(owned)
    target_precompile_headers(${target} REUSE_FROM ${owned})
  else()
    target_precompile_headers(${target} PRIVATE ${${headers_var}})
    set_property(GLOBAL PROPERTY VELMO_PCH_OWNER_${owner} ${target})
  endif()
endfunction()
