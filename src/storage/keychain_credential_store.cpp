/*
 * Turns QtKeychain's asynchronous jobs into plain calls that return or throw. Each operation
 * builds a job for the same service name, with the login id as its key, and hands it to run(),
 * which waits in a local event loop and gives back a Reply. The operation then decides what the
 * reply's error means for it. Since run() handles other events while it waits, other code on the
 * same thread can run before a call returns.
 */
#include "storage/keychain_credential_store.hpp"

#include <optional>

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tavno::storage {

namespace {

struct Reply {
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QString secret;
};

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Callers sort out NoError first, and EntryNotFound where it is harmless. A code without a text of
// its own here still carries the backend's message.
CredentialStoreError failure(const Reply& reply) {
    std::string what;
    switch (reply.error) {
        case QKeychain::NoBackendAvailable:
            what = "자격 증명 저장소를 찾을 수 없습니다";
            break;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            what = "자격 증명 저장소가 접근을 거부했습니다 (잠겨 있을 수 있습니다)";
            break;
        default:
            what = "자격 증명 저장소 오류";
            break;
    }
    return CredentialStoreError(what + ": " + reply.error_text.toStdString());
}

CredentialStoreError no_answer(std::chrono::milliseconds timeout) {
    // Rounded up: 1500 ms reads as 2 seconds, and 200 ms as 1 rather than 0.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
    return CredentialStoreError("자격 증명 저장소가 " + std::to_string(seconds) +
                                "초 안에 응답하지 않았습니다. 저장소가 잠겨 있거나 응답하지 "
                                "않는 상태일 수 있습니다.");
}

// Starts the job and waits, handling other events but no user input, until it answers or the
// time is up. A finished job deletes itself; one that outlives the wait is left to do so when
// it ends, since the backend may still call back into it.
Reply run(QKeychain::Job* job, std::chrono::milliseconds timeout) {
    if (QCoreApplication::instance() == nullptr) {
        // run() owns the job from the call on, and one that was never started does not delete
        // itself.
        delete job;
        throw CredentialStoreError(
            "자격 증명 저장소는 애플리케이션이 실행 중일 때만 쓸 수 있습니다.");
    }
    job->setAutoDelete(true);
    // Without a secure backend the job has to fail rather than keep the secret as plain text.
    job->setInsecureFallback(false);
    std::optional<Reply> reply;
    QEventLoop loop;
    // The loop is the connection's context: once a timeout has thrown and destroyed it, a late
    // finish no longer calls this lambda, which would write to locals that are gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        reply = Reply{finished->error(), finished->errorString(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            reply->secret = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Its quit() would then come before exec() and be lost, and
    // the call would sit out the whole timeout with the answer already there.
    if (!reply) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply) throw no_answer(timeout);
    return *reply;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds reply_timeout)
    : reply_timeout_(reply_timeout) {}

void KeychainCredentialStore::store(const std::string& account, const std::string& secret) {
    auto* job = new QKeychain::WritePasswordJob(qt_text(kService));
    job->setKey(QString::fromStdString(account));
    job->setTextData(QString::fromStdString(secret));
    const Reply reply = run(job, reply_timeout_);
    if (reply.error != QKeychain::NoError) throw failure(reply);
}

std::optional<std::string> KeychainCredentialStore::lookup(const std::string& account) {
    auto* job = new QKeychain::ReadPasswordJob(qt_text(kService));
    job->setKey(QString::fromStdString(account));
    const Reply reply = run(job, reply_timeout_);
    // A store that answers but has no such entry is a normal result, so it is tested before the
    // general check would make an exception of it.
    if (reply.error == QKeychain::EntryNotFound) return std::nullopt;
    if (reply.error != QKeychain::NoError) throw failure(reply);
    return reply.secret.toStdString();
}

void KeychainCredentialStore::remove(const std::string& account) {
    auto* job = new QKeychain::DeletePasswordJob(qt_text(kService));
    job->setKey(QString::fromStdString(account));
    const Reply reply = run(job, reply_timeout_);
    // An entry that was not there leaves the store as the caller wanted it.
    if (reply.error != QKeychain::NoError && reply.error != QKeychain::EntryNotFound)
        throw failure(reply);
}

}  // namespace tavno::storage
