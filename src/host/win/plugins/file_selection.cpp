// Native file selection: the system's open-file dialog, owned by the active window.
#include "velmo_plugins.h"
#include "wide_text.h"

#include <shobjidl.h>

#include <string>

namespace {

// Owns one COM reference. The pointer is filled through &p as an output argument and released when
// the scope ends, so each early return in Open cleans up by itself. Keep it a plain local: a copy
// would release the same reference again.
template<typename T>
struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

std::string PathOf(IShellItem* item)
{
    PWSTR path = nullptr;
    // An item without a file system path fails here, and the empty result makes Open skip it.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return {};
    std::string out = plugin::Utf8(path);
    // The shell allocated the string with the COM allocator, so it is freed with the matching
    // call, after Utf8 has copied it.
    CoTaskMemFree(path);
    return out;
}

// Argument "multiple" allows several files; the reply is one path a line, "" when cancelled.
void Open(void*, const char* argument, velmo_plugin_reply reply, void* context)
{
    Released<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p)))) {
        reply(context, 0, "The file dialog is not available.");
        return;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    // Added to the options just read, so the dialog's defaults stay in force.
    options |= FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
    if (argument && std::string(argument) == "multiple")
        options |= FOS_ALLOWMULTISELECT;
    dialog.p->SetOptions(options);

    const HRESULT shown = dialog.p->Show(GetActiveWindow());
    // Cancelling arrives as a failure code, so it must be tested before the general FAILED check
    // below.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        reply(context, 1, "");
        return;
    }
    Released<IShellItemArray> items;
    if (FAILED(shown) || FAILED(dialog.p->GetResults(&items.p))) {
        reply(context, 0, "The files could not be chosen.");
        return;
    }
    DWORD count = 0;
    items.p->GetCount(&count);
    std::string paths;
    for (DWORD i = 0; i < count; ++i) {
        Released<IShellItem> item;
        if (FAILED(items.p->GetItemAt(i, &item.p)))
            continue;
        const std::string path = PathOf(item.p);
        if (path.empty())
            continue;
        // The separator goes before every path but the first, so two files give "a\nb" with no
        // trailing line break.
        if (!paths.empty())
            paths += '\n';
        paths += path;
    }
    reply(context, 1, paths.c_str());
}

} // namespace

extern "C" void velmo_file_selection_register(velmo_plugin_registrar* registrar)
{
    velmo_plugin_registrar_add_method(registrar, "open", &Open, nullptr);
}
