/*
 * Keeps exceptions from commands and timer steps out of Qt's event loop by writing them to
 * standard error; a failed timer step also goes to its pump's report.
 */
#include "shell/command_guard.hpp"

#include <exception>
#include <iostream>

#include <QTimer>

namespace tavno {

void run_guarded(const std::function<void()>& command) noexcept {
    try {
        command();
    } catch (const std::exception& e) {
        std::cerr << "명령 처리 중 오류: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "명령 처리 중 알 수 없는 오류" << std::endl;
    }
}

void connect_pump(QTimer* timer, std::chrono::milliseconds period, std::function<void()> step,
                  std::function<void(const std::string&)> report) {
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, period, step = std::move(step), report = std::move(report)] {
                         std::string error;
                         try {
                             step();
                         } catch (const std::exception& e) {
                             error = e.what();
                         } catch (...) {
                             error = "알 수 없는 오류";
                         }
                         // Reached after a failed step too, which keeps the pump going. A step
                         // that called start itself left the timer active, and its own delay
                         // stands.
                         if (!timer->isActive()) timer->start(period);
                         if (error.empty()) return;
                         std::cerr << "화면 갱신 중 오류: " << error << std::endl;
                         // report may throw as well, and this slot runs straight from the event
                         // loop.
                         run_guarded([&] { report(error); });
                     });
}

}  // namespace tavno
