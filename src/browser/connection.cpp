/*
 * Commands leave as NUL-terminated JSON written by the calling thread, and the reader thread
 * brings the answers back: replies are matched by id in pending_, events are queued on the session
 * their sessionId names. Waiting callers share one condition variable and recheck their own state
 * whenever it is notified. mu_ guards the pending table, the event queues and the close reasons,
 * while write_mu_ only keeps each message whole on the pipe. Once a close reason is recorded, the
 * next send or wait that finds nothing else to handle throws ClosedError.
 */
#include "browser/connection.hpp"

#include "browser/errors.hpp"
#include "browser/platform.hpp"

#include <cstdio>
#include <utility>

namespace tavno::cdp::detail {

// Takes no lock, although run_one_event() copies the handler under mu_, so it belongs on the
// thread that waits on this session.
void Session::set_event_handler(std::function<void(const Json&)> handler) {
    handler_ = std::move(handler);
}

// The thread starts in the body, after every member is constructed, because reader_loop() uses the
// mutexes and maps at once. The root session has an empty id and is not entered in sessions_.
Connection::Connection(platform::PipeEnd write_fd, platform::PipeEnd read_fd)
    : write_fd_(write_fd), read_fd_(read_fd), root_(new Session("")) {
    reader_ = std::thread([this] { reader_loop(); });
}

Connection::~Connection() { shutdown(); }

// The map keeps only a weak reference, so the session lives as long as its users hold it. Adding
// an id again replaces the earlier entry, and later events go to the new session.
std::shared_ptr<Session> Connection::add_session(const std::string& id) {
    std::shared_ptr<Session> s(new Session(id));
    std::lock_guard lock(mu_);
    sessions_[id] = s;
    return s;
}

bool Connection::is_closed() const {
    std::lock_guard lock(mu_);
    return closed_reason_.has_value();
}

std::string Connection::closed_reason() const {
    std::lock_guard lock(mu_);
    return closed_reason_.value_or("");
}

void Connection::mark_closed(const std::string& reason) { fail_everything(reason); }

// The first reason wins: a text given to mark_closed() survives the end-of-pipe message the reader
// reports afterwards.
void Connection::fail_everything(const std::string& reason) {
    {
        std::lock_guard lock(mu_);
        if (!closed_reason_) closed_reason_ = reason;
    }
    cv_.notify_all();
}

// The order matters: waiting calls are failed first, then the descriptors are shut down so that a
// reader blocked in receive() can end. Closing them waits for the join, since the reader must not
// use a descriptor number that has been released and perhaps reused.
void Connection::shutdown() {
    std::call_once(shutdown_once_, [this] {
        fail_everything("cdp: the connection to the browser was closed");
        platform::shutdown_fd(read_fd_);
        platform::shutdown_fd(write_fd_);
        if (reader_.joinable()) reader_.join();
        platform::close_fd(read_fd_);
        platform::close_fd(write_fd_);
    });
}

// The connection's reason is tested first, so it hides the session's own when both have ended.
void Connection::check_open_locked(const Session& session) const {
    if (closed_reason_) throw ClosedError(*closed_reason_);
    if (session.closed_reason_) throw ClosedError(*session.closed_reason_);
}

std::int64_t Connection::send_locked_id(const std::shared_ptr<Session>& session,
                                        const std::string& method, Json params, bool want_reply) {
    std::int64_t id;
    {
        std::lock_guard lock(mu_);
        check_open_locked(*session);
        id = next_id_++;
        // Creates the empty entry before anything is written, because the reply may reach
        // dispatch() before send_all() returns, and a reply without an entry is dropped.
        if (want_reply) pending_[id];
    }
    Json msg = Json::object();
    msg["id"] = id;
    msg["method"] = method;
    msg["params"] = params.is_null() ? Json::object() : std::move(params);
    if (!session->id().empty()) msg["sessionId"] = session->id();
    // Invalid UTF-8 in the parameters is replaced instead of making dump() throw, which would
    // leave the pending entry just made behind for post-send cleanup that never gets an id.
    std::string text = msg.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\0');
    bool ok;
    {
        // A lock of its own, so that the reader can still take mu_ and dispatch messages while a
        // large write blocks on a full pipe.
        std::lock_guard wlock(write_mu_);
        ok = platform::send_all(write_fd_, text.data(), text.size());
    }
    // A failed write does not throw here. A caller that awaits the reply gets ClosedError from
    // await_reply(), while post() simply returns.
    if (!ok)
        fail_everything("cdp: the browser closed the connection (it was closed or has crashed)");
    return id;
}

void Connection::post(const std::shared_ptr<Session>& session, const std::string& method,
                      Json params) {
    send_locked_id(session, method, std::move(params), false);
}

// The event leaves the queue before its handler runs, so a handler that itself calls call() on
// this session does not meet the same event again. The handler is copied because it may be
// replaced while it runs unlocked. If it throws, the lock is left released, which await_reply()
// allows for.
bool Connection::run_one_event(std::unique_lock<std::mutex>& lock,
                               const std::shared_ptr<Session>& session) {
    if (session->events_.empty()) return false;
    Json event = std::move(session->events_.front());
    session->events_.pop_front();
    auto handler = session->handler_;
    lock.unlock();
    if (handler) handler(event);
    lock.lock();
    return true;
}

Json Connection::call(const std::shared_ptr<Session>& session, const std::string& method,
                      Json params, Clock::time_point deadline) {
    return await_reply(session, send_locked_id(session, method, std::move(params), true), method,
                       deadline);
}

// The entry in pending_ stays until finish() or abandon() takes it out, so each started command
// needs one of the two.
Connection::InFlight Connection::start(const std::shared_ptr<Session>& session,
                                       const std::string& method, Json params) {
    return {session, send_locked_id(session, method, std::move(params), true), method};
}

Json Connection::finish(const InFlight& command, Clock::time_point deadline) {
    return await_reply(command.session, command.id, command.method, deadline);
}

void Connection::abandon(const InFlight& command) { forget_replies({command.id}); }

// All commands share one deadline. If the second of three fails, the replies still outstanding are
// forgotten, but the browser has already been sent all three and may carry out the third.
std::vector<Json> Connection::call_all(const std::shared_ptr<Session>& session,
                                       const std::vector<Command>& commands,
                                       Clock::time_point deadline) {
    std::vector<std::int64_t> ids;
    std::vector<Json> replies;
    try {
        for (const Command& command : commands)
            ids.push_back(send_locked_id(session, command.method, command.params, true));
        for (std::size_t i = 0; i < ids.size(); ++i)
            replies.push_back(await_reply(session, ids[i], commands[i].method, deadline));
    } catch (...) {
        forget_replies(ids);
        throw;
    }
    return replies;
}

// Erasing an id that is already gone does nothing, so call_all() can pass its whole list,
// including ids whose replies were consumed. A reply that comes later is dropped by dispatch().
void Connection::forget_replies(const std::vector<std::int64_t>& ids) {
    std::lock_guard lock(mu_);
    for (const std::int64_t id : ids) pending_.erase(id);
}

// Each round looks for the reply, then for a queued event, then for a closed connection, and last
// at the deadline. A reply that has already arrived is therefore returned even if the browser has
// closed since or the deadline has passed.
Json Connection::await_reply(const std::shared_ptr<Session>& session, std::int64_t id,
                             const std::string& method, Clock::time_point deadline) {
    std::unique_lock lock(mu_);
    try {
        for (;;) {
            auto it = pending_.find(id);
            if (it != pending_.end() && it->second.reply) {
                Json reply = std::move(*it->second.reply);
                pending_.erase(it);
                lock.unlock();
                if (auto e = reply.find("error"); e != reply.end()) {
                    // With method "Page.navigate", message "Failed" and data "bad url" the text
                    // becomes "Page.navigate: Failed (bad url)".
                    std::string text = method + ": " + e->value("message", std::string("error"));
                    if (auto d = e->find("data"); d != e->end() && d->is_string())
                        text += " (" + d->get<std::string>() + ")";
                    throw ProtocolError(text);
                }
                auto r = reply.find("result");
                return r == reply.end() ? Json::object() : std::move(*r);
            }
            // The handler ran without the lock, so the reply may have come meanwhile; the loop
            // looks for it again before it waits.
            if (run_one_event(lock, session)) continue;
            check_open_locked(*session);
            if (Clock::now() >= deadline)
                throw TimeoutError("cdp: " + method + " got no reply in time");
            cv_.wait_until(lock, deadline);
        }
    } catch (...) {
        // The lock is free here when an event handler or the ProtocolError above threw, and held
        // when the deadline or a close did.
        if (!lock.owns_lock()) lock.lock();
        pending_.erase(id);
        throw;
    }
}

// The queue is emptied before pred() is asked, and pred() runs without the lock so that it may use
// the connection itself. It is asked at least once, even when the deadline has already passed.
bool Connection::pump_until(const std::shared_ptr<Session>& session, Clock::time_point deadline,
                            const std::function<bool()>& pred) {
    std::unique_lock lock(mu_);
    for (;;) {
        if (run_one_event(lock, session)) continue;
        lock.unlock();
        const bool done = pred();
        lock.lock();
        if (done) return true;
        check_open_locked(*session);
        if (Clock::now() >= deadline) return false;
        cv_.wait_until(lock, deadline);
    }
}

// Zero and negative results of receive() both end the loop. Bytes after the last NUL stay in the
// buffer until the rest of their message arrives.
void Connection::reader_loop() {
    std::string buffer;
    std::size_t scanned = 0;
    char chunk[64 * 1024];
    for (;;) {
        const long n = platform::receive(read_fd_, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // If the buffer holds {"id":1}, a NUL and {"me, the NUL is at 8, so bytes 0 to 7 are
        // parsed and start becomes 9. The erase below leaves 4 bytes and scanned is 4, so the next
        // search covers only new bytes.
        for (std::size_t nul; (nul = buffer.find('\0', scanned)) != std::string::npos;) {
            Json message =
                Json::parse(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                            buffer.begin() + static_cast<std::ptrdiff_t>(nul), nullptr, false);
            // Only the size: the text may hold cookies or form contents.
            if (message.is_discarded())
                std::fprintf(stderr,
                             "cdp: a message of %zu bytes from the browser is not JSON; dropped\n",
                             nul - start);
            start = scanned = nul + 1;
            if (!message.is_discarded()) dispatch(std::move(message));
        }
        buffer.erase(0, start);
        scanned = buffer.size();
    }
    fail_everything("cdp: the browser closed the connection (it was closed or has crashed)");
}

void Connection::dispatch(Json message) {
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        {
            std::lock_guard lock(mu_);
            auto it = pending_.find(id->get<std::int64_t>());
            if (it == pending_.end()) return;  // nobody waits any more
            it->second.reply = std::move(message);
        }
        cv_.notify_all();
        return;
    }
    const std::string method = message.value("method", std::string());
    const std::string session_id = message.value("sessionId", std::string());
    {
        std::lock_guard lock(mu_);
        // Among events without a session id only the detach notice has an effect; the others are
        // discarded and are not queued on the root session.
        if (session_id.empty()) {
            if (method == "Target.detachedFromTarget") {
                const std::string gone = message["params"].value("sessionId", std::string());
                if (auto it = sessions_.find(gone); it != sessions_.end()) {
                    // A reason already set, such as a crash, is kept.
                    if (auto s = it->second.lock(); s && !s->closed_reason_)
                        s->closed_reason_ = "cdp: the page has been closed";
                    sessions_.erase(it);
                }
            }
        } else if (auto it = sessions_.find(session_id); it != sessions_.end()) {
            if (auto s = it->second.lock()) {
                // Events queued before the crash are still handled, since waiting callers empty
                // the queue before they check the reason.
                if (method == "Inspector.targetCrashed")
                    s->closed_reason_ = "cdp: the page has crashed";
                else
                    s->events_.push_back(std::move(message));
            } else {
                // The last user let the session go, so its entry is removed when the next event
                // for it arrives.
                sessions_.erase(it);
            }
        }
    }
    cv_.notify_all();
}

}  // namespace tavno::cdp::detail
