# Bundles the icon font into the application library, so no build depends on a system copy
# at run time. Included from src/CMakeLists.txt after the `app` target exists.
set(VELMO_ICON_FONT
  "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
  CACHE FILEPATH "MaterialIcons-Regular.ttf to bundle (Debian fonts-material-design-icons-iconfont)")
if(EXISTS "${VELMO_ICON_FONT}")
  set_source_files_properties("${VELMO_ICON_FONT}" PROPERTIES
    QT_RESOURCE_ALIAS "MaterialIcons-Regular.ttf")
  qt_add_resources(app velmo_icon_font PREFIX "/fonts/icons" FILES "${VELMO_ICON_FONT}")
else()
  message(WARNING "Icon font not found at ${VELMO_ICON_FONT}: icons load from the system at run time, if at all")
endif()
