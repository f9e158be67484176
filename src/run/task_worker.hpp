#pragma once
// The one background thread that runs queued browser work, one task at a time, in order.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "run/blocking_queue.hpp"

namespace tavno {

// An empty task tells the worker to end its loop.
using Task = std::function<void()>;
using TaskQueue = BlockingQueue<Task>;

class TaskWorker {
  public:
    using ErrorReporter = std::function<void(const std::string&)>;

    // Starts the thread at once. A task that throws is reported and the loop goes on.
    TaskWorker(std::shared_ptr<TaskQueue> queue, ErrorReporter report_error);
    // Ends the loop and waits for the task that is running, if any.
    ~TaskWorker();
    TaskWorker(const TaskWorker&) = delete;
    TaskWorker& operator=(const TaskWorker&) = delete;

    bool is_alive() const { return alive_; }

    // Queues the end of the loop behind the tasks already queued.
    void request_stop();

  private:
    void run();

    std::shared_ptr<TaskQueue> queue_;
    ErrorReporter report_error_;
    std::atomic<bool> alive_{true};
    std::thread thread_;
};

}  // namespace tavno
