// The connection alone, against a stand-in for the browser on the other end of the pipe: a real
// browser never sends what is not JSON, so this end is played by the test.

#include "browser/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tavno::cdp::detail {
namespace {

std::string read_message(int fd) {
    std::string message;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\0') message += c;
    return message;
}

void write_message(int fd, const std::string& message) {
    ASSERT_EQ(::write(fd, message.c_str(), message.size() + 1),
              static_cast<ssize_t>(message.size() + 1));
}

TEST(Connection, AMessageThatIsNotJsonIsReportedByItsSizeAndTheNextOneArrives) {
    int to_browser[2], from_browser[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, to_browser), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, from_browser), 0);
    Connection connection(to_browser[0], from_browser[0]);

    std::thread browser([&] {
        const Json command = Json::parse(read_message(to_browser[1]));
        write_message(from_browser[1], "{\"cookie\": \"secret\"");
        write_message(from_browser[1], Json{{"id", command["id"]}, {"result", {{"ok", 1}}}}.dump());
    });
    ::testing::internal::CaptureStderr();
    const Json result = connection.call(connection.browser_session(), "Browser.getVersion",
                                        Json::object(), Clock::now() + std::chrono::seconds(5));
    browser.join();
    const std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, Json({{"ok", 1}}));
    EXPECT_EQ(logged, "cdp: a message of 19 bytes from the browser is not JSON; dropped\n");
    connection.shutdown();
    for (int fd : {to_browser[1], from_browser[1]}) ::close(fd);
}

}  // namespace
}  // namespace tavno::cdp::detail
