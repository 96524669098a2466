/*
 * Keeps one copy of the options, read at first use and shared by reference until it is dropped.
 */
#include "services/settings/Options.h"

#include <optional>

#include "services/desktop/StartupList.h"
#include "services/settings/Settings.h"

namespace settings {
namespace {
std::optional<Options> g_running;
}  // namespace

Options Options::read() {
    Options o;
    o.lockAtStart = IsSet(ReadSetting(Xchk1));
    o.startWithSession = IsSet(ReadSetting(Xchk2));
    o.soundEffects = IsSet(ReadSetting(Xchk3));
    o.passwordSeconds = ReadSetting(Xtimepass);
    return o;
}

Options& options() {
    if (!g_running) {
        g_running = Options::read();
        platform::startupList().locate();
        // A handler run during the search may have dropped them again.
        if (!g_running) g_running = Options::read();
    }
    // The reference points into g_running, so a caller must not hold it across forgetOptions(),
    // which destroys the object behind it.
    return *g_running;
}

void forgetOptions() { g_running.reset(); }

}  // namespace settings
