/*
 * Turns a web address into an in-memory byte stream. openStream checks the address, runs fetch on
 * a new thread and blocks until that thread ends. fetch makes one GET inside a local event loop
 * and returns either the body or an error text, which openStream turns into an IOException on the
 * calling thread.
 */
#include "app/NetworkStreamHandler.h"

#include "platform/FileStreams.h"
#include "platform/HandedOver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace zarnv2 {

namespace {

struct Fetched {
    std::vector<uint8_t> body;
    // Unset means success, also for an empty body.
    std::optional<std::string> error;
};

Fetched fetch(const QUrl& url, int64_t maxBytes, int timeoutMs, int deadlineMs) {
    Fetched out;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    // abort() makes the reply finish with an error of its own, so these flags record the real
    // cause and are tested before reply->error(). A body of exactly maxBytes passes.
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The stall timeout restarts with every byte: the whole request has a deadline too.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    deadline.start(deadlineMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A quit() sent before exec() starts is lost, so a reply that is already finished must not
    // enter the loop.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    if (tooLarge) {
        out.error = "more than " + std::to_string(maxBytes) + " bytes at " + url.toString().toStdString();
    } else if (late) {
        out.error = "no whole answer within " + std::to_string(deadlineMs) + " ms from " + url.toString().toStdString();
    } else if (reply->error() != QNetworkReply::NoError) {
        out.error = reply->errorString().toStdString();
    } else {
        const QByteArray body = reply->readAll();
        out.body.assign(body.begin(), body.end());
    }
    delete reply;
    return out;
}

}  // namespace

std::unique_ptr<InputStream> NetworkStreamHandler::openStream(const URL& url) {
    const QUrl address(QString::fromStdString(url.toString()), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != "http" && scheme != "https")) {
        throw IOException("unsupported URL protocol: " + url.getProtocol());
    }
    // The worker writes through references to this stack frame, so wait() has to come before any
    // exit from here.
    Fetched result;
    std::unique_ptr<QThread> worker(QThread::create(
        [&result, &address, this] {
            result = fetch(address, maxBytes_, timeoutMs_, deadlineMs_);
            handOff(&result);
        }));
    worker->start();
    worker->wait();
    takeOver(&result);
    if (result.error) throw IOException(*result.error);
    return std::make_unique<ByteArrayInputStream>(std::move(result.body));
}

}  // namespace zarnv2
