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
   first frame is drawn. Returns null when no window can be created (no display, no library). */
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

#ifdef __cplusplus
}
#endif
#endif
