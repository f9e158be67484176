// Serves the test portal by hand, with a few calls to close, until Ctrl+C.
//     tavno-portal-site [port] [--expire-after N] [--outage-after N SECONDS]
// --expire-after N: every session ends after N completions, as an expired portal login does.
// --outage-after N SECONDS: after N completions every request is answered 503 for SECONDS, as
// by a portal being restarted.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "portal_site.hpp"

using namespace tavno::testing;

namespace {

void add_demo_calls(PortalSite& site) {
    site.set_list({.page_size = 4, .loading = ListLoading::more_button});
    site.add_call({.serial = "TV2640A001", .customer = "한빛상사", .card = CardKind::dl});
    site.add_call({.serial = "TV2640A002",
                   .customer = "가람물산",
                   .card = CardKind::tr,
                   .start_work = StartWorkControl::button});
    site.add_call({.serial = "TV3050B003",
                   .customer = "누리학원",
                   .model = "C-3050",
                   .card = CardKind::li,
                   .start_work_place = StartWorkPlace::parent});
    site.add_call({.serial = "TV3050B004",
                   .customer = "다온의원",
                   .model = "C-3050",
                   .card = CardKind::article,
                   .start_work = StartWorkControl::button,
                   .start_work_place = StartWorkPlace::parent});
    site.add_call({.serial = "TV4520C005",
                   .customer = "마루건설",
                   .model = "M-4520",
                   .card = CardKind::tr,
                   .start_work_place = StartWorkPlace::parent});
    site.add_call({.serial = "TV4520C006",
                   .customer = "바다식품",
                   .model = "M-4520",
                   .card = CardKind::dl,
                   .option_values_only = true});
}

}  // namespace

int main(int argc, char** argv) {
    // Wait for Ctrl+C on this thread; the server's threads inherit the blocked signals.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    PortalSite site;
    add_demo_calls(site);
    std::mutex out;
    site.set_activity_listener([&out](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    });
    unsigned long port = 0;
    bool usable = true;
    for (int i = 1; i < argc && usable; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        if (arg == "--expire-after" && i + 1 < argc) {
            const unsigned long completions = std::strtoul(argv[++i], &end, 10);
            usable = *end == '\0' && completions > 0;
            site.expire_sessions_after(completions);
        } else if (arg == "--outage-after" && i + 2 < argc) {
            const unsigned long completions = std::strtoul(argv[++i], &end, 10);
            usable = *end == '\0';
            const unsigned long seconds = std::strtoul(argv[++i], &end, 10);
            usable = usable && *end == '\0' && seconds > 0;
            site.plan_outage(
                {.after_completions = completions, .length = std::chrono::seconds(seconds)});
        } else {
            port = std::strtoul(arg.c_str(), &end, 10);
            usable = *end == '\0' && port <= 65535;
        }
    }
    if (!usable) {
        std::cerr << "usage: tavno-portal-site [port] [--expire-after N] "
                     "[--outage-after N SECONDS]\n";
        return 2;
    }
    try {
        site.start(static_cast<unsigned short>(port));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    {
        std::lock_guard lock(out);
        std::cout << "테스트 포털: " << site.base_url() << "/\n"
                  << "로그인 URL: " << site.login_url() << '\n'
                  << "목록 URL: " << site.call_list_url() << '\n'
                  << "아무 아이디와 비밀번호로 로그인됩니다. 끝내려면 Ctrl+C." << std::endl;
    }
    int signal = 0;
    sigwait(&stop_signals, &signal);
    site.stop();
    return 0;
}
