#pragma once
// Ending the program from outside (SIGTERM from the session or a service manager, SIGINT from a
// terminal, SIGHUP when the terminal goes) must release the browser as closing the window does:
// the default action would end the process at once and leave the browser's folders behind.

#include <QObject>

class QSocketNotifier;

namespace tavno {

// While it lives, SIGTERM, SIGINT and SIGHUP no longer end the process; each arrives instead as
// requested() on the thread that made the object, from its event loop. A signal that was ignored
// when the object was made stays ignored. The handler only writes
// a byte to a socket, which is all a signal handler may safely do; the rest happens in the loop.
// One object at a time per process; on Windows, where these signals do not reach a windowed
// program, it does nothing.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  signals:
    void requested();

  private:
    void take_pending();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tavno
