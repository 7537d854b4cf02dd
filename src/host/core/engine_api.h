// The engine's and the native plug-ins' C calls the host makes, one virtual per call.
#pragma once

#include "velmo_engine.h"

namespace host {

// Puts the C calls behind virtual functions, so window and start-up code depend on this interface
// and another implementation can take its place. Handles are obtained in a chain: a controller
// from a size and a project, the engine and the view from that controller, the native window from
// the view, and a registrar from the engine for each plug-in name.
class EngineApi {
public:
    virtual ~EngineApi() = default;

    virtual velmo_view_controller* ViewControllerCreate(int width, int height, const velmo_project* project) = 0;
    virtual velmo_engine* ViewControllerEngine(velmo_view_controller* controller) = 0;
    virtual velmo_view* ViewControllerView(velmo_view_controller* controller) = 0;
    virtual void* ViewNativeWindow(velmo_view* view) = 0;
    // A nonzero return means the message was dealt with and `result` holds the answer for the
    // system; on zero the caller carries on with its own handling.
    virtual int ViewControllerHandleMessage(velmo_view_controller* controller, void* window, unsigned message,
                                            size_t wparam, ptrdiff_t lparam, ptrdiff_t* result) = 0;
    virtual void ViewControllerForceRedraw(velmo_view_controller* controller) = 0;
    virtual void ViewControllerDestroy(velmo_view_controller* controller) = 0;
    virtual void EngineReloadSystemFonts(velmo_engine* engine) = 0;
    virtual void EngineSetNextFrameCallback(velmo_engine* engine, velmo_frame_callback callback, void* data) = 0;
    virtual velmo_plugin_registrar* EngineRegistrar(velmo_engine* engine, const char* pluginName) = 0;
    virtual unsigned MonitorDpi(void* monitor) = 0;
    virtual void ResyncOutputStreams() = 0;

    virtual void RegisterFileSelectionPlugin(velmo_plugin_registrar* registrar) = 0;
    virtual void RegisterSecureStoragePlugin(velmo_plugin_registrar* registrar) = 0;
};

} // namespace host
