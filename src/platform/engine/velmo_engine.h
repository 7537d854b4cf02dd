#ifndef VELMO_ENGINE_H
#define VELMO_ENGINE_H
/* The engine's C interface: the host program sees only this header and never links Qt.
   Every call is safe to make with a null handle and reports failure by a null or false result. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VELMO_ENGINE_API __declspec(dllexport)
#else
#define VELMO_ENGINE_API __attribute__((visibility("default")))
#endif

/* The project folder that holds the application library and its assets. */
typedef struct velmo_project {
    size_t struct_size;           /* sizeof(velmo_project) */
    const char* assets_path;      /* data/assets */
    const char* icu_data_path;    /* data/icudtl.dat; accepted and not needed */
    const char* app_library_path; /* data/app.so */
    int argc;                     /* arguments for the application, program name excluded */
    const char* const* argv;
} velmo_project;

typedef struct velmo_toplevel velmo_toplevel;
typedef void (*velmo_frame_callback)(void* user_data);

/* Starts the engine, loads the application and opens its top-level window, hidden until the
   first frame is drawn. Returns null when no window can be created (no display, no library).
   When it starts the toolkit itself, SIGTERM, SIGINT and SIGHUP close the open windows as their
   close buttons do, from the loop; a second one ends the process at once. */
VELMO_ENGINE_API velmo_toplevel* velmo_toplevel_open(const char* title, int x, int y, int width, int height,
                                                     const velmo_project* project);
/* Called once, right after the first complete frame. */
VELMO_ENGINE_API void velmo_toplevel_set_next_frame_callback(velmo_toplevel* top, velmo_frame_callback cb,
                                                             void* user_data);
VELMO_ENGINE_API void velmo_toplevel_set_quit_when_closed(velmo_toplevel* top, int quit);
/* Lays out and draws the first frame; the window is shown once it is drawn. */
VELMO_ENGINE_API void velmo_toplevel_show(velmo_toplevel* top);
/* Runs the message loop until the window closes (when asked to quit then). Returns 0. */
VELMO_ENGINE_API int velmo_engine_run_loop(void);
/* Ends the message loop once control returns to it. */
VELMO_ENGINE_API void velmo_engine_quit(void);
VELMO_ENGINE_API void velmo_toplevel_destroy(velmo_toplevel* top);

/* ---- Windows ----------------------------------------------------------------------------
   The Windows host owns the top-level window and the message loop; the engine runs in a view
   controller whose view is a child window the host embeds. Window and monitor handles travel
   as void*, message parameters as size_t (wparam) and ptrdiff_t (lparam, result), so this
   block needs no system header. Only an engine built for Windows implements these calls.
   Relative paths in the project are resolved against the program's own folder. */

typedef struct velmo_view_controller velmo_view_controller;
typedef struct velmo_engine velmo_engine;
typedef struct velmo_view velmo_view;
typedef struct velmo_plugin_registrar velmo_plugin_registrar;

/* Starts an engine with a view of width x height physical pixels for the project. Null on
   failure; the controller may also come without an engine or a view, which is a failure too. */
VELMO_ENGINE_API velmo_view_controller* velmo_view_controller_create(int width, int height,
                                                                     const velmo_project* project);
VELMO_ENGINE_API velmo_engine* velmo_view_controller_engine(velmo_view_controller* controller);
VELMO_ENGINE_API velmo_view* velmo_view_controller_view(velmo_view_controller* controller);
/* The view's child window (HWND). */
VELMO_ENGINE_API void* velmo_view_native_window(velmo_view* view);
/* Offers a top-level window message; non-zero, with *result set, when the engine handled it. */
VELMO_ENGINE_API int velmo_view_controller_handle_message(velmo_view_controller* controller, void* window,
                                                          unsigned message, size_t wparam, ptrdiff_t lparam,
                                                          ptrdiff_t* result);
VELMO_ENGINE_API void velmo_view_controller_force_redraw(velmo_view_controller* controller);
/* Shuts the engine down with its view. */
VELMO_ENGINE_API void velmo_view_controller_destroy(velmo_view_controller* controller);

VELMO_ENGINE_API void velmo_engine_reload_system_fonts(velmo_engine* engine);
/* Runs once, after the engine has drawn its next frame. */
VELMO_ENGINE_API void velmo_engine_set_next_frame_callback(velmo_engine* engine, velmo_frame_callback cb,
                                                           void* user_data);
VELMO_ENGINE_API velmo_plugin_registrar* velmo_engine_registrar(velmo_engine* engine, const char* plugin_name);

/* The DPI of a monitor (HMONITOR); works before any engine exists. */
VELMO_ENGINE_API unsigned velmo_monitor_dpi(void* monitor);
/* Points the engine's own run-time streams at a console the host has just opened. */
VELMO_ENGINE_API void velmo_resync_output_streams(void);

/* A plug-in answers each call exactly once, before its method returns; the engine copies text. */
typedef void (*velmo_plugin_reply)(void* reply_context, int ok, const char* text);
typedef void (*velmo_plugin_method)(void* user_data, const char* argument, velmo_plugin_reply reply,
                                    void* reply_context);
VELMO_ENGINE_API int velmo_plugin_registrar_add_method(velmo_plugin_registrar* registrar, const char* method,
                                                       velmo_plugin_method handler, void* user_data);
/* ---- end of Windows --------------------------------------------------------------------- */

#ifdef __cplusplus
}
#endif
#endif
