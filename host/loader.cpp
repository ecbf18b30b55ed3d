// The stand-in host's loader: opens plug-ins by file name and runs calls.
#include <dlfcn.h>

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

}  // namespace

bool load(const std::string& path, Plugin* plugin, std::string* why) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = dlerror();
        return false;
    }
    auto gateway = reinterpret_cast<Gateway>(dlsym(handle, "mexFunction"));
    if (!gateway) {
        *why = path + " has no mexFunction";
        dlclose(handle);
        return false;
    }
    Plugin loaded;
    loaded.path = path;
    loaded.handle = handle;
    loaded.gateway = gateway;
    if (auto query = reinterpret_cast<ReleaseQuery>(dlsym(handle, "mexfilerequiredapiversion"))) {
        loaded.reportsRelease = true;
        query(&loaded.release, &loaded.apiVersion);
        if (loaded.apiVersion != QINDEX_API_VERSION) {
            *why = path + " was built for another interface version";
            dlclose(handle);
            return false;
        }
    }
    *plugin = loaded;
    return true;
}

void unload(Plugin* plugin) {
    if (plugin->handle) dlclose(plugin->handle);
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
