// ktvr-net.so: fetching with Qt Network, loaded the first time the update
// check fetches.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "services/modules/NetModule.h"

namespace {

using platform::FetchResult;
using platform::FetchRules;

// One request, redirects not followed: the answer's status, its body (or a
// redirect's target) and why it failed, if it did.
struct Hop {
    int status = 0;
    QByteArray body;
    QUrl redirect;  // resolved against the address asked for
    QString failure;
};

Hop ask(QNetworkAccessManager& manager, const QUrl& url, const FetchRules& rules, const QDeadlineTimer& deadline) {
    QNetworkRequest request(url);
    // Redirects are looked at and followed by fetch(), one request each.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Asking for the body as it is keeps Qt from inflating a compressed body
    // behind the size check's back.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = manager.get(request);

    QEventLoop loop;
    QTimer timer;
    Hop hop;
    auto fail = [&](const QString& why) {
        if (hop.failure.isEmpty()) hop.failure = why;
        if (!reply->isFinished()) reply->abort();
    };
    auto take = [&] {
        hop.body += reply->readAll();
        if (hop.body.size() > rules.maxBodyBytes) fail(QStringLiteral("The answer is longer than expected."));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > rules.maxBodyBytes)
            fail(QStringLiteral("The answer is longer than expected."));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop,
                     [&] { fail(QStringLiteral("No answer within %1 ms.").arg(rules.deadlineMs)); });
    timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));

    // The window keeps repainting and timers keep ticking, but no click or
    // key reaches the program until the fetch is over.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    if (hop.failure.isEmpty()) take();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    hop.status = status.isValid() ? status.toInt() : 0;
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (hop.failure.isEmpty() && hop.status >= 300 && hop.status <= 399 && target.isValid())
        hop.redirect = url.resolved(target.toUrl());
    else if (hop.failure.isEmpty() && reply->error() != QNetworkReply::NoError &&
             (hop.status < 200 || hop.status > 299))
        hop.failure = hop.status ? QStringLiteral("The server answered %1.").arg(hop.status) : reply->errorString();
    delete reply;
    return hop;
}

FetchResult fetch(const QUrl& url, const FetchRules& rules) {
    auto allowed = [&rules](const QUrl& u) {
        return u.isValid() && rules.schemes.contains(u.scheme().toLower()) && !u.host().isEmpty();
    };
    if (!allowed(url)) return {false, {}, QStringLiteral("Not an address this program fetches: ") + url.toString()};

    QNetworkAccessManager manager;
    const QDeadlineTimer deadline(rules.deadlineMs);
    const QString scheme = url.scheme().toLower();
    QUrl address = url;
    for (int redirects = 0;; ++redirects) {
        const Hop hop = ask(manager, address, rules, deadline);
        if (!hop.failure.isEmpty()) return {false, {}, hop.failure};
        if (!hop.redirect.isEmpty()) {
            // Never onto another scheme: https stays https.
            if (!allowed(hop.redirect) || hop.redirect.scheme().toLower() != scheme)
                return {false, {}, QStringLiteral("Redirected to another kind of address: ") + hop.redirect.toString()};
            if (redirects == rules.maxRedirects)
                return {false, {}, QStringLiteral("More than %1 redirects.").arg(rules.maxRedirects)};
            address = hop.redirect;
            continue;
        }
        // Only a success is a body: an error page is never taken for the file.
        if (hop.status == 0) return {false, {}, QStringLiteral("No answer from a web server.")};
        if (hop.status < 200 || hop.status > 299)
            return {false, {}, QStringLiteral("The server answered %1.").arg(hop.status)};
        return {true, hop.body, {}};
    }
}

const services::modules::NetModule kTable{fetch};

}  // namespace

KTVR_MODULE_ENTRY(NetModule, ktvr_net_module, kTable)
