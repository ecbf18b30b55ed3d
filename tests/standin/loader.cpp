// The stand-in host's loader: opens plug-ins by file name (dlopen, or on
// Windows LoadLibraryW), finds their exports (dlsym, GetProcAddress), refuses
// one whose release query reports another interface version, and runs calls.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "callstate.h"
#include "standin.h"

namespace standin {

namespace {

using Gateway = void (*)(int, mxArray**, int, const mxArray**);
using ReleaseQuery = void (*)(uint32_t*, uint32_t*);

// Runs the gateway; false when it ended in a host error. Kept apart so that
// no local of the caller is live across the jump.
bool runGateway(Gateway gateway, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs) {
    std::jmp_buf onError;
    detail::console().clear();
    detail::beginCall(&onError);
    if (setjmp(onError) != 0) return false;
    gateway(nlhs, plhs, nrhs, prhs);
    return true;
}

#if defined(_WIN32)
// A plug-in is a DLL, opened by its path as UTF-16 with the separators
// Windows names, and its imports of libmx.dll and libmex.dll bind to the
// host's, which this process has loaded already.
void* openLibrary(const std::string& path, std::string* why) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(units > 0 ? static_cast<size_t>(units) : 1, L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], units);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    HMODULE module = LoadLibraryW(wide.c_str());
    if (!module) *why = path + ": LoadLibraryW failed, error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

// An exported function by name, as its own type: GetProcAddress gives every
// export as one function type, so it passes through void (*)() to the type
// the caller names.
template <class Function>
Function findFunction(void* library, const char* name) {
    const FARPROC found = GetProcAddress(static_cast<HMODULE>(library), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
#else
void* openLibrary(const std::string& path, std::string* why) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) *why = dlerror();
    return library;
}

template <class Function>
Function findFunction(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

void closeLibrary(void* library) {
    dlclose(library);
}
#endif

}  // namespace

bool load(const std::string& path, Plugin* plugin, std::string* why) {
    void* handle = openLibrary(path, why);
    if (!handle) return false;
    auto gateway = findFunction<Gateway>(handle, "mexFunction");
    if (!gateway) {
        *why = path + " has no mexFunction";
        closeLibrary(handle);
        return false;
    }
    Plugin loaded;
    loaded.path = path;
    loaded.handle = handle;
    loaded.gateway = gateway;
    if (auto query = findFunction<ReleaseQuery>(handle, "mexfilerequiredapiversion")) {
        loaded.reportsRelease = true;
        query(&loaded.release, &loaded.apiVersion);
        if (loaded.apiVersion != QINDEX_API_VERSION) {
            *why = path + " was built for another interface version";
            closeLibrary(handle);
            return false;
        }
    }
    *plugin = loaded;
    return true;
}

void unload(Plugin* plugin) {
    if (plugin->handle) closeLibrary(plugin->handle);
    *plugin = Plugin{};
}

CallResult call(const Plugin& plugin, int nlhs, const std::vector<const mxArray*>& inputs) {
    const size_t slots = nlhs > 1 ? static_cast<size_t>(nlhs) : 1;
    // Exactly as many slots as the host gives, so that a write past them is
    // caught by the sanitizers.
    std::unique_ptr<mxArray*[]> plhs(new mxArray*[slots]());
    std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]());
    std::copy(inputs.begin(), inputs.end(), prhs.get());

    CallResult result;
    // A plug-in that did not load has no gateway to jump to: the call fails
    // as a host error would, and the test that made it says so.
    if (!plugin.gateway) {
        result.errorId = "standin:notLoaded";
        result.errorMessage = "no plug-in is loaded at '" + plugin.path + "'";
        return result;
    }
    result.ok = runGateway(plugin.gateway, nlhs, plhs.get(), static_cast<int>(inputs.size()),
                           prhs.get());
    result.console = detail::console();
    if (result.ok) {
        result.outputs.assign(plhs.get(), plhs.get() + slots);
        detail::endCall(plhs.get(), slots);
    } else {
        result.errorId = detail::errorId();
        result.errorMessage = detail::errorMessage();
        detail::endCall(nullptr, 0);
    }
    return result;
}

}  // namespace standin
