#pragma once
// One program per working folder. Its account, session and run records live there, and a second
// program in the same folder would read the first one's live run journal as an unfinished run and
// work the same calls in a second browser. The first program holds a lock file in the folder for
// as long as it runs, and listens on a local socket named after the folder, so that a second
// start can ask it to bring its window to the front before that second one ends.

#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

namespace tavno {

// In the working folder, beside the session and account files.
inline constexpr const char* kWorkingFolderLockFile = "tavno_automation.lock";

class WorkingFolderLock : public QObject {
    Q_OBJECT
  public:
    enum class State {
        held_here,       // this program has the folder
        held_elsewhere,  // a live program has it
        unavailable,     // no lock file can be made there (a read-only folder)
    };

    // Takes the folder's lock when no live program holds it; a lock whose program is gone is
    // removed and taken. Holding it, listens for the requests of later starts.
    explicit WorkingFolderLock(const QString& folder, QObject* parent = nullptr);
    // Held here, the folder is released: the lock file goes.
    ~WorkingFolderLock() override;
    WorkingFolderLock(const WorkingFolderLock&) = delete;
    WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

    State state() const { return state_; }
    // The folder as the system resolves it (links followed), in Qt's separators.
    QString folder() const { return folder_; }
    QString lock_file() const;

    // held_elsewhere: asks the program holding the folder to bring its window to the front, and
    // waits a moment for it to have done so. False when it did not answer (it may be starting or
    // frozen, or not listening): the refusal goes on without it.
    bool ask_holder_to_raise() const;

  signals:
    // held_here: a later start in this folder asked for the window.
    void raise_requested();

  private:
    State take();
    void listen();
    void answer_pending_requests();
    QString server_name() const;

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    State state_ = State::unavailable;
};

}  // namespace tavno
