#include "services/network/UrlFetch.h"

#include "services/modules/ModuleLoader.h"
#include "services/modules/NetModule.h"

namespace platform {

FetchResult NetworkFetch::fetch(const QUrl& url) {
    // Qt Network and what it brings (Kerberos, the proxy library) are loaded
    // only now, from the network module.
    const auto* net = services::modules::Module<services::modules::NetModule>();
    if (!net)
        return {false,
                {},
                QStringLiteral("The network module (%1) is missing.")
                    .arg(QLatin1String(services::modules::NetModule::kFile))};
    return net->fetch(url, rules_);
}

namespace {
UrlFetchService* g_fetch = nullptr;
}

UrlFetchService& urlFetch() {
    static NetworkFetch real;
    return g_fetch ? *g_fetch : real;
}

void setUrlFetch(UrlFetchService* service) { g_fetch = service; }

}  // namespace platform
