/*
 * Forwards each call of the host's engine interface to one C function of the engine library or of
 * a plug-in library. The host logic reaches these through EngineApi, so this is where it becomes
 * bound to the real libraries. Arguments and results pass through unchanged, and nothing is cached
 * or checked here, so handle lifetimes and call order remain the caller's concern. A view
 * controller handle from the create call is what leads to the engine and view handles, and the
 * engine handle in turn leads to a plug-in's registrar.
 */
#include "real_win_api.h"
#include "velmo_plugins.h"

namespace host {

velmo_view_controller* RealEngineApi::ViewControllerCreate(int width, int height, const velmo_project* project)
{
    return velmo_view_controller_create(width, height, project);
}
velmo_engine* RealEngineApi::ViewControllerEngine(velmo_view_controller* c) { return velmo_view_controller_engine(c); }
velmo_view* RealEngineApi::ViewControllerView(velmo_view_controller* c) { return velmo_view_controller_view(c); }
void* RealEngineApi::ViewNativeWindow(velmo_view* view) { return velmo_view_native_window(view); }

int RealEngineApi::ViewControllerHandleMessage(velmo_view_controller* c, void* window, unsigned message, size_t wparam,
                                               ptrdiff_t lparam, ptrdiff_t* result)
{
    return velmo_view_controller_handle_message(c, window, message, wparam, lparam, result);
}

void RealEngineApi::ViewControllerForceRedraw(velmo_view_controller* c) { velmo_view_controller_force_redraw(c); }
void RealEngineApi::ViewControllerDestroy(velmo_view_controller* c) { velmo_view_controller_destroy(c); }
void RealEngineApi::EngineReloadSystemFonts(velmo_engine* engine) { velmo_engine_reload_system_fonts(engine); }

void RealEngineApi::EngineSetNextFrameCallback(velmo_engine* engine, velmo_frame_callback callback, void* data)
{
    velmo_engine_set_next_frame_callback(engine, callback, data);
}

velmo_plugin_registrar* RealEngineApi::EngineRegistrar(velmo_engine* engine, const char* pluginName)
{
    return velmo_engine_registrar(engine, pluginName);
}

unsigned RealEngineApi::MonitorDpi(void* monitor) { return velmo_monitor_dpi(monitor); }
void RealEngineApi::ResyncOutputStreams() { velmo_resync_output_streams(); }
// Each plug-in exports its own registration function, so these two calls tie the host to the
// plug-in libraries, not to the engine.
void RealEngineApi::RegisterFileSelectionPlugin(velmo_plugin_registrar* r) { velmo_file_selection_register(r); }
void RealEngineApi::RegisterSecureStoragePlugin(velmo_plugin_registrar* r) { velmo_secure_storage_register(r); }

} // namespace host
