# The application library is built in layers. Each layer is an object library that links only
# the layers it may use. Two things keep the layers apart:
# - the compiler: a layer's files see no shared source root, only an include root of its own
#   in the build tree (layers/roots/<name>), which holds links to the headers of its own layer
#   and of the layers below it that it uses, directly or through them; an include of a higher
#   layer is not found, however it is spelt;
# - a check that every build runs (cmake/check_layers.cmake), which refuses a quoted or angled
#   include of a layer the file may not use directly, naming the file, the line and the rule.
#
#   velmo_layer(<name> SOURCES <files...> USES <lower layers...> LINKS <libraries...>
#               [INCLUDES <folders...>])
#
# makes velmo_<name>. Its files may include their own layer and the layers named in USES (not
# the layers those use in turn), or of a layer only the headers USES names ("core/format.h",
# "screens/plan.h"); such a header's root also holds the headers of its own layer it includes,
# so that it compiles, but the check allows the named one only. LINKS are its outside
# libraries, INCLUDES its (public) include
# folders. velmo_layer_files(<name> <files...>) counts files built elsewhere as the layer's.
# velmo_layers_done() writes the map of files to layers that the checks read and the include
# roots; call it after the last layer. Whoever links `app` (tests, tools) sees the whole src/.

set(VELMO_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
set(VELMO_LAYER_MAP ${CMAKE_BINARY_DIR}/layers/map.txt)
set_property(GLOBAL PROPERTY VELMO_LAYERS "")
set_property(GLOBAL PROPERTY VELMO_LAYER_MAP_LINES "")

# The include root of a layer: the only place its files find the project's headers.
function(velmo_layer_root name out_var)
  set(${out_var} ${CMAKE_BINARY_DIR}/layers/roots/${name} PARENT_SCOPE)
endfunction()

function(velmo_layer_files name)
  foreach(f ${ARGN})
    file(RELATIVE_PATH rel ${VELMO_LAYER_ROOT} ${f})
    set_property(GLOBAL APPEND PROPERTY VELMO_LAYER_MAP_LINES "file ${name} ${rel}")
    if(rel MATCHES "\\.h$")
      set_property(GLOBAL APPEND PROPERTY VELMO_LAYER_HEADERS_${name} ${rel})
    endif()
  endforeach()
endfunction()

function(velmo_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;USES;LINKS;INCLUDES" ${ARGN})
  set(target velmo_${name})
  velmo_layer_files(${name} ${L_SOURCES})
  string(REPLACE ";" "," uses "${L_USES}")
  set_property(GLOBAL APPEND PROPERTY VELMO_LAYER_MAP_LINES "uses ${name} ${uses}")
  set_property(GLOBAL APPEND PROPERTY VELMO_LAYERS ${name})
  # What the layer's root holds: its own headers and those of every layer below that it uses,
  # directly or through another (a header of a used layer includes the layers that one uses).
  # A use that names a header ("core/format.h") allows that one file of its layer and links
  # the layer; the root also gets the headers of that layer it includes, in turn, and its
  # other includes must lie in the layers already reached.
  set(reach ${name})
  set(reach_files)
  set(linked)
  get_property(declared GLOBAL PROPERTY VELMO_LAYERS)
  foreach(lower ${L_USES})
    if(lower MATCHES "/")
      set(own)
      foreach(layer ${declared})
        get_property(headers GLOBAL PROPERTY VELMO_LAYER_HEADERS_${layer})
        if(lower IN_LIST headers)
          list(APPEND linked ${layer})
          set(own ${headers})
        endif()
      endforeach()
      set(queue ${lower})
      while(queue)
        list(POP_FRONT queue header)
        if(header IN_LIST reach_files)
          continue()
        endif()
        list(APPEND reach_files ${header})
        # What it includes is read when the build is configured: a change to it configures again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELMO_LAYER_ROOT}/${header})
        file(STRINGS ${VELMO_LAYER_ROOT}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
        foreach(line ${includes})
          string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
          if(included IN_LIST own)
            list(APPEND queue ${included})
          endif()
        endforeach()
      endwhile()
      continue()
    endif()
    list(APPEND linked ${lower})
    get_property(lower_reach GLOBAL PROPERTY VELMO_LAYER_REACH_${lower})
    get_property(lower_files GLOBAL PROPERTY VELMO_LAYER_REACH_FILES_${lower})
    list(APPEND reach ${lower_reach})
    list(APPEND reach_files ${lower_files})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  list(REMOVE_DUPLICATES linked)
  set_property(GLOBAL PROPERTY VELMO_LAYER_REACH_${name} ${reach})
  set_property(GLOBAL PROPERTY VELMO_LAYER_REACH_FILES_${name} ${reach_files})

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
    velmo_layer_root(${name} root)
    target_include_directories(${target} PRIVATE ${root})
  else()
    # A filtered build (VELMO_ONLY) may leave a layer empty; it still passes on its links.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(lower ${linked})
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

  # The include roots: links to the real headers, made again only when what a root holds
  # changes (a build follows the links, so their own times never rebuild anything).
  get_property(layers GLOBAL PROPERTY VELMO_LAYERS)
  foreach(name ${layers})
    get_property(reach GLOBAL PROPERTY VELMO_LAYER_REACH_${name})
    get_property(headers GLOBAL PROPERTY VELMO_LAYER_REACH_FILES_${name})
    foreach(layer ${reach})
      get_property(own GLOBAL PROPERTY VELMO_LAYER_HEADERS_${layer})
      list(APPEND headers ${own})
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(SORT headers)
    velmo_layer_root(${name} root)
    set(manifest ${CMAKE_BINARY_DIR}/layers/roots/${name}.links)
    set(before "")
    if(EXISTS ${manifest} AND IS_DIRECTORY ${root})
      file(READ ${manifest} before)
    endif()
    if(NOT before STREQUAL "${VELMO_LAYER_ROOT}|${headers}")
      file(REMOVE_RECURSE ${root})
      file(MAKE_DIRECTORY ${root})
      foreach(rel ${headers})
        get_filename_component(folder ${root}/${rel} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${VELMO_LAYER_ROOT}/${rel} ${root}/${rel} SYMBOLIC)
      endforeach()
      file(WRITE ${manifest} "${VELMO_LAYER_ROOT}|${headers}")
    endif()
  endforeach()
endfunction()
