#include "shell/command_guard.hpp"

#include <exception>
#include <iostream>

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

}  // namespace tavno
