#pragma once
// The network module's table (see ModuleAbi.h).
#include "services/network/UrlFetch.h"
#include "services/modules/ModuleAbi.h"

namespace services::modules {

// ktvr-net.so: one fetch under the given rules, with Qt Network.
struct NetModule {
    static constexpr const char* kFile = "ktvr-net.so";
    static constexpr const char* kEntry = "ktvr_net_module";
    static constexpr int kVersion = 1;
    platform::FetchResult (*fetch)(const QUrl& url, const platform::FetchRules& rules);
};

}  // namespace services::modules
