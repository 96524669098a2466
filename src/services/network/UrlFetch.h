#pragma once
// Fetching a small file from the web, as the update check does it: the whole
// body or a failure, and the caller waits for it. The window that waits keeps
// repainting but takes no input meanwhile, and a fetch never waits longer than
// its deadline nor takes more than a few KiB.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

struct FetchResult {
    bool ok = false;
    QByteArray body;  // the whole body when ok
    QString error;    // why it failed, when not ok
};

class UrlFetchService {
public:
    virtual ~UrlFetchService() = default;
    // Fetches `url` and returns only when it has succeeded or failed.
    virtual FetchResult fetch(const QUrl& url) = 0;
};

// What a network fetch allows.
struct FetchRules {
    // The schemes a fetch and every redirect on its way may use; a redirect
    // must also keep the scheme it came from.
    QStringList schemes{QStringLiteral("https")};
    int deadlineMs = 5000;       // for the whole fetch, redirects included
    qint64 maxBodyBytes = 4096;  // a longer body fails the fetch
    int maxRedirects = 5;
};

// Fetches with Qt Network under `rules`. Only a 2xx answer is a success.
class NetworkFetch : public UrlFetchService {
public:
    explicit NetworkFetch(FetchRules rules = {}) : rules_(std::move(rules)) {}
    FetchResult fetch(const QUrl& url) override;
    const FetchRules& rules() const { return rules_; }

private:
    FetchRules rules_;
};

UrlFetchService& urlFetch();                 // https only, with the default limits
void setUrlFetch(UrlFetchService* service);  // nullptr restores the real one

}  // namespace platform
