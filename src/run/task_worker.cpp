/*
 * Runs queued tasks one at a time on its own thread until it takes an empty task, which
 * request_stop puts in the queue.
 */
#include "run/task_worker.hpp"

namespace tavno {

TaskWorker::TaskWorker(std::shared_ptr<TaskQueue> queue, ErrorReporter report_error)
    : queue_(std::move(queue)), report_error_(std::move(report_error)) {
    thread_ = std::thread([this] { run(); });
}

TaskWorker::~TaskWorker() {
    if (alive_) request_stop();
    if (thread_.joinable()) thread_.join();
}

void TaskWorker::request_stop() { queue_->put(Task{}); }

void TaskWorker::run() {
    for (;;) {
        Task task = queue_->take();
        if (!task) break;
        // An exception leaving the thread's function would terminate the program, so it is
        // reported here and the loop goes on.
        try {
            task();
        } catch (const std::exception& e) {
            report_error_(std::string("오류: ") + e.what());
        } catch (...) {
            report_error_("오류: 알 수 없는 오류");
        }
    }
    alive_ = false;
}

}  // namespace tavno
