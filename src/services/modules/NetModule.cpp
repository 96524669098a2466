// ktvr-net.so: fetching with Qt Network, loaded the first time the update
// check fetches.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "services/modules/NetModule.h"

namespace {

using platform::FetchResult;
using platform::FetchRules;

FetchResult fetch(const QUrl& url, const FetchRules& rules) {
    auto allowed = [&rules](const QUrl& u) {
        return u.isValid() && rules.schemes.contains(u.scheme().toLower()) && !u.host().isEmpty();
    };
    if (!allowed(url)) return {false, {}, QStringLiteral("Not an address this program fetches: ") + url.toString()};

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Every redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(rules.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Asking for the body as it is keeps Qt from inflating a compressed body
    // behind the size check's back.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = manager.get(request);

    QEventLoop loop;
    QTimer deadline;
    QByteArray body;
    QString failure;
    QString scheme = url.scheme().toLower();
    auto fail = [&](const QString& why) {
        if (failure.isEmpty()) failure = why;
        if (!reply->isFinished()) reply->abort();
    };
    auto take = [&] {
        body += reply->readAll();
        if (body.size() > rules.maxBodyBytes) fail(QStringLiteral("The answer is longer than expected."));
    };

    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const QUrl next = reply->url().resolved(to);
        // Never onto another scheme: https stays https.
        if (!allowed(next) || next.scheme().toLower() != scheme) {
            fail(QStringLiteral("Redirected to another kind of address: ") + next.toString());
            return;
        }
        scheme = next.scheme().toLower();
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > rules.maxBodyBytes)
            fail(QStringLiteral("The answer is longer than expected."));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { fail(QStringLiteral("No answer within %1 ms.").arg(rules.deadlineMs)); });
    deadline.start(rules.deadlineMs);

    // The window keeps repainting and timers keep ticking, but no click or
    // key reaches the program until the fetch is over.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    if (failure.isEmpty()) take();
    // Only a success is a body: an error page is never taken for the file.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (failure.isEmpty() && status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        failure = QStringLiteral("The server answered %1.").arg(status.toInt());
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError) failure = reply->errorString();
    if (failure.isEmpty() && !status.isValid()) failure = QStringLiteral("No answer from a web server.");
    if (!failure.isEmpty()) return {false, {}, failure};
    return {true, body, {}};
}

const services::modules::NetModule kTable{fetch};

}  // namespace

KTVR_MODULE_ENTRY(NetModule, ktvr_net_module, kTable)
