#include "shell/termination_signals.hpp"

#include <QSocketNotifier>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#endif

namespace tavno {

#ifndef _WIN32

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler's end and the loop's end of the socket pair; -1 while no object lives.
volatile std::sig_atomic_t write_end = -1;
int read_end = -1;
std::array<struct sigaction, kSignals.size()> previous_actions{};

extern "C" void on_termination_signal(int) {
    const int saved_errno = errno;
    const char byte = 1;
    // A full socket already holds a request; a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(write_end, &byte, 1);
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (read_end != -1) throw std::logic_error("termination signals are taken already");
    int ends[2];
    // Non-blocking, so that neither the handler nor the loop ever waits on the socket; closed on
    // exec, so that the browser never holds it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("no socket pair for termination signals");
    read_end = ends[0];
    write_end = ends[1];

    notifier_ = new QSocketNotifier(read_end, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { take_pending(); });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // A signal ignored by whoever started us stays ignored: nohup's SIGHUP, for one.
        ::sigaction(kSignals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous_actions[i], nullptr);
    delete notifier_;
    ::close(write_end);
    ::close(read_end);
    write_end = -1;
    read_end = -1;
}

void TerminationSignals::take_pending() {
    char bytes[64];
    bool any = false;
    while (::read(read_end, bytes, sizeof bytes) > 0) any = true;
    if (any) emit requested();
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::take_pending() {}

#endif

}  // namespace tavno
