// Secure storage in the system's credential store, one generic credential per key, kept for the
// signed-in user only.
#include "velmo_plugins.h"
#include "wide_text.h"

#include <wincred.h>

#include <string>

using namespace kit;

namespace {

// The one place where a key becomes a credential name, so Read, Write and Delete agree: "token"
// becomes "Velmo/token". Changing the prefix would leave stored values out of reach.
std::wstring TargetOf(const std::string& key) { return L"Velmo/" + plugin::Wide(key); }

void Read(void*, const char* argument, velmo_plugin_reply reply, void* context)
{
    const std::wstring target = TargetOf(argument ? argument : "");
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        // The error code is read straight after the failed call, before another system call can
        // replace it.
        reply(context, 0, GetLastError() == ERROR_NOT_FOUND ? "not found" : "The secure store could not be read.");
        return;
    }
    // The blob is counted bytes without a promised terminator, so its size is passed. The copy
    // must come before CredFree releases the blob.
    const std::string value(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    CredFree(credential);
    reply(context, 1, value.c_str());
}

// Argument: the key, a line break, the value.
void Write(void*, const char* argument, velmo_plugin_reply reply, void* context)
{
    const std::string text = argument ? argument : "";
    const auto cut = text.find('\n');
    // Only the first line break separates: "token\nab\ncd" gives the key "token" and the value
    // "ab\ncd". A break at position 0 means an empty key and is refused, while "token\n" stores an
    // empty value.
    if (cut == std::string::npos || cut == 0) {
        reply(context, 0, "A key and a value are needed.");
        return;
    }
    std::wstring target = TargetOf(text.substr(0, cut));
    std::string value = text.substr(cut + 1);
    // The limit and size() both count bytes, not characters.
    if (value.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        reply(context, 0, "The value is too long for the secure store.");
        return;
    }
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    // The structure only borrows these buffers, through non-const pointers, so target and value
    // are mutable locals that outlive the CredWriteW call.
    credential.TargetName = target.data();
    credential.CredentialBlobSize = DWORD(value.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(value.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
        reply(context, 0, "The secure store could not be written.");
        return;
    }
    reply(context, 1, "");
}

void Delete(void*, const char* argument, velmo_plugin_reply reply, void* context)
{
    const std::wstring target = TargetOf(argument ? argument : "");
    // A key that is already absent counts as deleted, so repeating the call succeeds.
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND) {
        reply(context, 0, "The secure store could not be changed.");
        return;
    }
    reply(context, 1, "");
}

} // namespace

extern "C" void velmo_secure_storage_register(velmo_plugin_registrar* registrar)
{
    velmo_plugin_registrar_add_method(registrar, "read", &Read, nullptr);
    velmo_plugin_registrar_add_method(registrar, "write", &Write, nullptr);
    velmo_plugin_registrar_add_method(registrar, "delete", &Delete, nullptr);
}
