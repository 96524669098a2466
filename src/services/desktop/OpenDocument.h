#pragma once
// Opening a file or a web address with its associated application, and the
// maker's web site.
#include <QString>
#include <optional>

namespace app {

// The maker's web site: the Web Site command, the About box's link and the
// base of the update files' addresses.
QString WebSiteAddress();
// False when the build kept the placeholder address (no real web site was
// given): nothing is fetched from it then.
bool WebSiteConfigured();
// For the tests: a web site taken as configured or not; nullopt gives the
// build's answer back.
void setWebSiteConfigured(std::optional<bool> configured);

// Starts opening `document` with the application the desktop associates with
// it, in the root folder; above 32 when the opening was started.
int OpenDocument(const QString& document);

// The question asked before the web site opens; true on OK.
bool AskToOpenWebSite();

}  // namespace app
