/*
 * Accepts HTTP requests on a loopback port and, instead of answering, passes the target of a
 * complete request to a callback and resets the connection. start() opens the sockets and runs
 * serve() on a thread, which handles one connection at a time through read_request(). stop()
 * writes to a pipe that both polling loops watch beside their socket, joins the thread and only
 * then closes the descriptors, so the thread never polls a closed one. The callback runs on that
 * thread.
 */
#include "reset_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tavno::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A request that has not come whole by then is reset all the same, so that a client that stalls
// can hold neither the listener nor stop() for long.
constexpr auto kRequestLimit = std::chrono::seconds(5);
// Bounds what is gathered while the blank line that ends the head is still missing.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr int kBacklog = 8;

// Call it straight after the failed system call, before another one changes errno.
std::system_error failed(const char* what) {
    return {errno, std::generic_category(), std::string("resetting listener: ") + what};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char can hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The Content-Length a request head gives; 0 without one.
std::size_t content_length(std::string_view head) {
    constexpr std::string_view name = "content-length:";
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        std::string_view line = head.substr(0, end);
        if (starts_with_ignoring_case(line, name)) {
            line.remove_prefix(name.size());
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            // from_chars leaves the 0 in place when there are no digits or the number overflows,
            // so such a header counts as no body.
            std::size_t length = 0;
            std::from_chars(line.data(), line.data() + line.size(), length);
            return length;
        }
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 2);
    }
    return 0;
}

// "POST /app/work_report_save.php?no=3 HTTP/1.1" gives "/app/work_report_save.php?no=3".
std::string target_of(std::string_view head) {
    const auto start = head.find(' ');
    if (start == std::string_view::npos) return {};
    const auto end = head.find(' ', start + 1);
    if (end == std::string_view::npos) return {};
    return std::string(head.substr(start + 1, end - start - 1));
}

}  // namespace

// Destroying a std::thread that is still joinable would end the program.
ResetListener::~ResetListener() { stop(); }

void ResetListener::start(RequestSeen seen) {
    if (listener_ >= 0) throw std::runtime_error("the resetting listener starts only once");
    seen_ = std::move(seen);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) throw failed("pipe");
    // Stored in members at once, so that stop() closes them even if a later step throws.
    wake_read_ = wake[0];
    wake_write_ = wake[1];
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw failed("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* const any = reinterpret_cast<sockaddr*>(&address);
    // The port was left at 0, so the system picks a free one, which getsockname() reads back.
    if (::bind(listener_, any, size) != 0) throw failed("bind");
    if (::listen(listener_, kBacklog) != 0) throw failed("listen");
    if (::getsockname(listener_, any, &size) != 0) throw failed("getsockname");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

void ResetListener::stop() {
    if (thread_.joinable()) {
        const char wake = 0;
        // Nobody reads this byte, so the pipe stays readable and wakes whichever poll comes next.
        [[maybe_unused]] const auto written = ::write(wake_write_, &wake, 1);
        thread_.join();
    }
    for (int* fd : {&listener_, &wake_read_, &wake_write_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void ResetListener::serve() {
    for (;;) {
        pollfd waits[] = {{listener_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before accepting, so a stop goes ahead of connections still waiting.
        if (waits[1].revents != 0) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        const std::string target = read_request(connection);
        // Runs before the reset, so the callback is done by the time the client sees its
        // connection fail.
        if (!target.empty()) seen_(target);
        // Closed with a linger time of zero, the socket sends RST instead of FIN.
        const linger reset{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(connection);
    }
}

std::string ResetListener::read_request(int connection) {
    // One deadline for the whole request, so a client sending byte by byte cannot extend it.
    const auto deadline = Clock::now() + kRequestLimit;
    std::string head;
    bool head_done = false;
    std::size_t body_left = 0;
    char buffer[16 * 1024];
    while (!head_done || body_left > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {};
        pollfd waits[] = {{connection, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(waits, 2, static_cast<int>(left)) < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (waits[1].revents != 0) return {};
        if (waits[0].revents == 0) continue;
        const auto got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return {};
        const std::string_view data(buffer, static_cast<std::size_t>(got));
        if (head_done) {
            // Capped, since bytes beyond the announced body would wrap the unsigned count.
            body_left -= std::min(body_left, data.size());
            continue;
        }
        head += data;
        // Searches all of the head so far, because the blank line may be split between two reads.
        const auto end = head.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (head.size() > kMaxHeadBytes) return {};
            continue;
        }
        // Body bytes can arrive with the head: with a length of 100 and 2 seen, 98 are left.
        const std::size_t body_seen = head.size() - (end + 4);
        head.resize(end + 4);
        head_done = true;
        const std::size_t length = content_length(head);
        body_left = length > body_seen ? length - body_seen : 0;
    }
    return target_of(head);
}

}  // namespace tavno::testing
