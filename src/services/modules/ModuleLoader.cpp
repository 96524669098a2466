#include "services/modules/ModuleLoader.h"

#include <dlfcn.h>  // for dlopen, dladdr
#include <limits.h>
#include <unistd.h>

#include <atomic>

namespace services::modules {
namespace {
std::atomic<bool> g_quietSound{false};
}

std::string ModuleFolder() {
    std::string file;
    Dl_info info{};
    // The object this code was linked into: the program's library, or a
    // program that links it statically.
    if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname && info.dli_fname[0] == '/')
        file = info.dli_fname;
    if (file.empty()) {
        // A program started by a relative name: its own file.
        char path[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return {};
        file.assign(path, std::size_t(n));
    }
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

const void* LoadModuleFile(const std::string& path, const char* entry, int version) {
    // Never a bare name: that would search the library path.
    if (path.empty() || path[0] != '/') return nullptr;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    const auto get = reinterpret_cast<ModuleEntry>(::dlsym(handle, entry));
    const void* table = get ? get(version) : nullptr;
    // Kept loaded when it serves: its functions are used to the end.
    if (!table) ::dlclose(handle);
    return table;
}

void QuietSoundModule() { g_quietSound = true; }

const SoundModule* SoundModuleLoaded() {
    static const SoundModule* module = [] {
        const SoundModule* loaded = Module<SoundModule>();
        if (loaded && g_quietSound) loaded->quietLibraries();
        return loaded;
    }();
    return module;
}

}  // namespace services::modules
