# The application library is built in layers. Each layer is an object library that links only
# the layers it may use, and a check that every build runs refuses a quoted include of a layer
# it may not use (cmake/check_layers.cmake), naming the file, the line and the rule.
#
#   velmo_layer(<name> SOURCES <files...> USES <lower layers...> LINKS <libraries...>
#               [INCLUDES <folders...>])
#
# makes velmo_<name>. Its files may include their own layer and the layers named in USES (not
# the layers those use in turn); LINKS are its outside libraries, INCLUDES its (public) include
# folders. velmo_layers_done() writes
# the map of files to layers that the checks read; call it after the last layer.

set(VELMO_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
set(VELMO_LAYER_MAP ${CMAKE_BINARY_DIR}/layers/map.txt)
set_property(GLOBAL PROPERTY VELMO_LAYERS "")
set_property(GLOBAL PROPERTY VELMO_LAYER_MAP_LINES "")

function(velmo_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;USES;LINKS;INCLUDES" ${ARGN})
  set(target velmo_${name})
  set(rel_files)
  foreach(f ${L_SOURCES})
    file(RELATIVE_PATH rel ${VELMO_LAYER_ROOT} ${f})
    list(APPEND rel_files ${rel})
    set_property(GLOBAL APPEND PROPERTY VELMO_LAYER_MAP_LINES "file ${name} ${rel}")
  endforeach()
  string(REPLACE ";" "," uses "${L_USES}")
  set_property(GLOBAL APPEND PROPERTY VELMO_LAYER_MAP_LINES "uses ${name} ${uses}")
  set_property(GLOBAL APPEND PROPERTY VELMO_LAYERS ${name})

  if(L_SOURCES)
    add_library(${target} OBJECT ${L_SOURCES})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # On the target, not its files: files with options of their own leave the unity batches.
      # moc's code names its parameters as our members are named.
      target_compile_options(${target} PRIVATE -Wshadow)
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-shadow)
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(scope PUBLIC)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DROOT=${VELMO_LAYER_ROOT} -DMAP=${VELMO_LAYER_MAP}
              -DSTAMP=${stamp} -P ${VELMO_LAYER_SCRIPT}
      DEPENDS ${L_SOURCES} ${VELMO_LAYER_MAP} ${VELMO_LAYER_SCRIPT}
      COMMENT "Checking the includes of the ${name} layer"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  else()
    # A filtered build (VELMO_ONLY) may leave a layer empty; it still passes on its links.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(lower ${L_USES})
    target_link_libraries(${target} ${scope} velmo_${lower})
  endforeach()
  if(L_LINKS)
    target_link_libraries(${target} ${scope} ${L_LINKS})
  endif()
  if(L_INCLUDES)
    target_include_directories(${target} ${scope} ${L_INCLUDES})
  endif()
endfunction()

function(velmo_layers_done)
  get_property(lines GLOBAL PROPERTY VELMO_LAYER_MAP_LINES)
  string(REPLACE ";" "\n" text "${lines}")
  # Written only when it changes, so that the checks run again only then.
  file(WRITE ${VELMO_LAYER_MAP}.new "${text}\n")
  file(COPY_FILE ${VELMO_LAYER_MAP}.new ${VELMO_LAYER_MAP} ONLY_IF_DIFFERENT)
endfunction()
