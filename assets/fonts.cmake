# Embeds IBM Plex Sans when scripts/setup.sh could fetch it (the files are not in git); without
# the files the build goes on and the application falls back to the system's families.
set(VELMO_PLEX_FONTS)
foreach(weight Regular Medium SemiBold Bold)
  set(font ${CMAKE_SOURCE_DIR}/assets/fonts/IBMPlexSans-${weight}.woff)
  if(EXISTS ${font})
    list(APPEND VELMO_PLEX_FONTS ${font})
  endif()
endforeach()
# Configure again when fonts appear in or leave the folder.
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts)
endif()
if(VELMO_PLEX_FONTS)
  qt_add_resources(app velmo_plex_fonts
    PREFIX "/fonts/plex"
    BASE ${CMAKE_SOURCE_DIR}/assets/fonts
    FILES ${VELMO_PLEX_FONTS})
else()
  message(STATUS "IBM Plex Sans not found in assets/fonts: the fallback fonts will be used")
endif()
