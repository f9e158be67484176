#pragma once
// Every command a widget starts runs through here, so no exception ever reaches Qt's event loop.

#include <functional>
#include <utility>

#include <QObject>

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

}  // namespace tavno
