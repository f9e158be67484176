#include "shell/working_folder_lock.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace tavno {

namespace {

// A start under way takes its hold on the lock file right after creating it and writes the
// contents next: a file found without contents gets this long for that before its hold is asked.
constexpr unsigned long kUnwrittenLockGraceMs = 200;
// How long a refused start waits for the holder to connect and to answer: the holder's window
// thread never stays busy for long, and the refusal box waits on it.
constexpr int kRaiseConnectMs = 1000;
constexpr int kRaiseAnswerMs = 2000;

QString resolved_folder(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

WorkingFolderLock::WorkingFolderLock(const QString& folder, QObject* parent)
    : QObject(parent),
      folder_(resolved_folder(folder)),
      lock_(std::make_unique<QLockFile>(QDir(folder_).filePath(kWorkingFolderLockFile))) {
    // Held for as long as the program runs, hours on end: no age makes the lock stale, only its
    // program being gone.
    lock_->setStaleLockTime(0);
    state_ = take();
    if (state_ == State::held_here) listen();
}

WorkingFolderLock::~WorkingFolderLock() = default;

QString WorkingFolderLock::lock_file() const { return lock_->fileName(); }

WorkingFolderLock::State WorkingFolderLock::take() {
    if (lock_->tryLock(0)) return State::held_here;
    if (lock_->error() != QLockFile::LockFailedError) return State::unavailable;
    // Qt has removed by itself a lock whose process is gone or runs another program under the
    // same pid. What is left names a live copy of this program and may still be stale: a copy
    // started in another folder can have been given the pid of one that was killed here. The
    // holder's own hold on the file decides (a system lock; on Windows, the file kept open), as
    // the system drops it with the process: removeStaleLockFile() removes the file only when no
    // live process holds it.
    if (!lock_->getLockInfo(nullptr, nullptr, nullptr)) QThread::msleep(kUnwrittenLockGraceMs);
    lock_->removeStaleLockFile();
    if (lock_->tryLock(0)) return State::held_here;
    return lock_->error() == QLockFile::LockFailedError ? State::held_elsewhere
                                                        : State::unavailable;
}

QString WorkingFolderLock::server_name() const {
    // Short and free of separators, so that it fits the length a local socket's path may have.
    const QByteArray digest =
        QCryptographicHash::hash(folder_.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tavno-automation-") + QString::fromLatin1(digest);
}

void WorkingFolderLock::listen() {
    server_ = new QLocalServer(this);
    // Only this user's own starts may ask for the window.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { answer_pending_requests(); });
    // A socket that a killed holder left behind would keep the name taken; with the folder's lock
    // the name is this program's. Without a server no window comes forward, but the lock alone
    // still keeps a later start out.
    QLocalServer::removeServer(server_name());
    server_->listen(server_name());
}

void WorkingFolderLock::answer_pending_requests() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit raise_requested();
        // The answer comes once the window is in front, so that the asker's box goes over it.
        socket->write("raised\n");
        socket->disconnectFromServer();
    }
}

bool WorkingFolderLock::ask_holder_to_raise() const {
    QLocalSocket socket;
    socket.connectToServer(server_name());
    if (!socket.waitForConnected(kRaiseConnectMs)) return false;
    return socket.bytesAvailable() > 0 || socket.waitForReadyRead(kRaiseAnswerMs);
}

}  // namespace tavno
