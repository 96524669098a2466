#pragma once
// Loading the program's modules (see ModuleAbi.h) from the folder that holds
// the program's own code. A module that is missing, cannot be loaded, or
// belongs to another build is reported as absent: the caller carries on as
// without the service's library.
#include <string>

#include "services/modules/ModuleAbi.h"

namespace services::modules {

// The folder holding the code that loads modules: the program's folder (or,
// for a test program, the test's own folder).
std::string ModuleFolder();

// The table the module file at `path` gives for `version`, or null.
const void* LoadModuleFile(const std::string& path, const char* entry, int version);

// The table of module `Table` in ModuleFolder(), loaded once; null when absent.
template <typename Table>
const Table* Module() {
    static const Table* table =
        static_cast<const Table*>(LoadModuleFile(ModuleFolder() + "/" + Table::kFile, Table::kEntry, Table::kVersion));
    return table;
}

// The sound libraries write their own complaints to the terminal: once this
// has been called, they are silenced as the sound module loads.
void QuietSoundModule();

// The sound module, loaded once (and silenced when asked); null when absent.
const SoundModule* SoundModuleLoaded();

}  // namespace services::modules
