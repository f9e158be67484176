/*
 * Producers append under the mutex and wake one waiter; consumers remove from the front, either
 * blocking or returning at once.
 */
#pragma once
// An unbounded FIFO shared between the window's thread and the worker.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace tavno {

template <typename T>
class BlockingQueue {
  public:
    void put(T item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
    }

    T take() {
        std::unique_lock lock(mutex_);
        // The predicate is rechecked after each wake, so a spurious wake or an item already taken
        // by another consumer just waits again.
        ready_.wait(lock, [&] { return !items_.empty(); });
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    std::optional<T> try_take() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Drops waiting items only; one already taken is unaffected.
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
};

}  // namespace tavno
