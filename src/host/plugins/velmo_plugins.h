#ifndef VELMO_PLUGINS_H
#define VELMO_PLUGINS_H
/* The native plug-ins of the Windows host: each is a library of its own with one registration
   function that takes the engine's registrar for the plug-in's name. */
#include "velmo_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(VELMO_PLUGIN_BUILD)
#define VELMO_PLUGIN_API __declspec(dllexport)
#elif defined(_WIN32)
#define VELMO_PLUGIN_API __declspec(dllimport)
#else
#define VELMO_PLUGIN_API
#endif

#define VELMO_FILE_SELECTION_PLUGIN "velmo.file_selection"
#define VELMO_SECURE_STORAGE_PLUGIN "velmo.secure_storage"

/* Methods: "open" with argument "single" or "multiple"; the reply is the chosen paths, one a
   line, or "" when the user cancelled. */
VELMO_PLUGIN_API void velmo_file_selection_register(velmo_plugin_registrar* registrar);
/* Methods: "read" (argument the key; the reply is the value, a failure when there is none),
   "write" (argument the key, a line break and the value) and "delete" (argument the key). */
VELMO_PLUGIN_API void velmo_secure_storage_register(velmo_plugin_registrar* registrar);

#ifdef __cplusplus
}
#endif
#endif
