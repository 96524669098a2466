/*
 * Hands documents to the desktop's shell service, and keeps the web site's address, whether it
 * counts as configured, and the question asked before it opens.
 */
#include "services/desktop/OpenDocument.h"

#include "services/runtime/MessageBox.h"
#include "services/desktop/Shell.h"

#ifndef KTVR_WEB_SITE_ADDRESS
#define KTVR_WEB_SITE_ADDRESS "https://ktvr.example.org"
#endif

namespace app {

QString WebSiteAddress() { return QStringLiteral(KTVR_WEB_SITE_ADDRESS); }

namespace {
#ifdef KTVR_WEB_SITE_PLACEHOLDER
constexpr bool kWebSiteConfigured = false;
#else
constexpr bool kWebSiteConfigured = true;
#endif
// Empty means no override, and the build's constant answers; a held false still wins over a
// constant of true.
std::optional<bool> g_webSiteConfigured;
}  // namespace

bool WebSiteConfigured() { return g_webSiteConfigured.value_or(kWebSiteConfigured); }

void setWebSiteConfigured(std::optional<bool> configured) { g_webSiteConfigured = configured; }

int OpenDocument(const QString& document) {
    // The opened application always starts in the root folder.
    return platform::shell().openDocument(document, QStringLiteral("/"));
}

// Opens nothing itself; any answer other than OK gives false.
bool AskToOpenWebSite() {
    return platform::MsgBox(QStringLiteral("You must be connected to the Internet in order to view this site. Choose "
                                           "'OK' to open your default browser to the web site."),
                            platform::OkCancel, platform::kAlertTitle) == platform::AnswerOk;
}

}  // namespace app
