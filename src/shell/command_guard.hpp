#pragma once
// Every command a widget starts runs through here, so no exception ever reaches Qt's event loop.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <QObject>

class QTimer;

namespace tavno {

// Runs the command; an error it did not handle itself ends it where it arose and is written to
// standard error. The window stays usable.
void run_guarded(const std::function<void()>& command) noexcept;

// Runs the command, guarded, on every emission of the sender's signal, with the signal's
// arguments; the connection ends with the sender.
template <typename Sender, typename Signal, typename Command>
void connect_guarded(Sender* sender, Signal signal, Command command) {
    QObject::connect(sender, signal, sender,
                     [command = std::move(command)](const auto&... arguments) {
                         run_guarded([&] { command(arguments...); });
                     });
}

// Makes the single-shot timer a pump: at each timeout the step runs, then the timer starts again
// for the period unless the step started it itself. An error the step did not handle is written
// to standard error and handed to report as its text, and the pump goes on: one failed tick must
// not end every later one.
void connect_pump(QTimer* timer, std::chrono::milliseconds period, std::function<void()> step,
                  std::function<void(const std::string&)> report);

}  // namespace tavno
