# Embeds IBM Plex Sans and IBM Plex Mono when scripts/setup.sh could fetch them (the files are
# not in git); without the files the build goes on and the application falls back to the
# system's families.
# The WOFF files are decoded to TrueType here, by a host tool, and stored uncompressed: the
# application then registers the bytes as they lie, with nothing to inflate before the first
# frame.
set(VELMO_PLEX_FONTS)
set(velmo_plex_dir ${CMAKE_CURRENT_BINARY_DIR}/plex_fonts)
foreach(name IBMPlexSans-Regular IBMPlexSans-Medium IBMPlexSans-SemiBold IBMPlexSans-Bold IBMPlexMono-Medium)
  set(font ${CMAKE_SOURCE_DIR}/assets/fonts/${name}.woff)
  if(EXISTS ${font})
    list(APPEND VELMO_PLEX_FONTS ${font})
  endif()
endforeach()
# Configure again when fonts appear in or leave the folder.
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts)
endif()
if(VELMO_PLEX_FONTS)
  if(NOT TARGET woff2sfnt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/tools/woff2sfnt ${CMAKE_BINARY_DIR}/tools/woff2sfnt)
  endif()
  set(velmo_plex_ttf)
  foreach(font ${VELMO_PLEX_FONTS})
    get_filename_component(name ${font} NAME_WE)
    set(ttf ${velmo_plex_dir}/${name}.ttf)
    add_custom_command(OUTPUT ${ttf}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${velmo_plex_dir}
      COMMAND woff2sfnt ${font} ${ttf}
      DEPENDS woff2sfnt ${font}
      COMMENT "Decoding ${name}.woff to TrueType"
      VERBATIM)
    list(APPEND velmo_plex_ttf ${ttf})
  endforeach()
  qt_add_resources(app velmo_plex_fonts
    PREFIX "/fonts/plex"
    BASE ${velmo_plex_dir}
    OPTIONS -no-compress
    FILES ${velmo_plex_ttf})
else()
  message(STATUS "IBM Plex not found in assets/fonts: the fallback fonts will be used")
endif()
