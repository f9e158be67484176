// Serves the test portal by hand, with a few calls to close, until Ctrl+C.
//     tavno-portal-site [port] [--faults] [--expire-after N] [--outage-after N SECONDS]
// --faults: instead of the demo calls, calls whose pages fail the way a portal's do on a bad
// day, one fault each, with plain calls among them; on Ctrl+C the portal prints per call what
// it recorded, so a run through the window can be held against it.
// --expire-after N: every session ends after N completions, as an expired portal login does.
// --outage-after N SECONDS: after N completions every request is answered 503 for SECONDS, as
// by a portal being restarted.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

struct FaultyCall {
    // How the portal fails this call, as the summary names it; empty for a plain call.
    std::string fault;
    CallSetup setup;
};

// One fault per call, a plain call among them so that a fault's harm to the next row shows, and
// one last. The list pages as the demo's does, so the faults are found across a "더보기".
std::vector<FaultyCall> faulty_calls() {
    return {
        {"저장 503 + 오류 창", {.serial = "TVFLT0001", .save_status = 503, .error_box = true}},
        {"완료 500 + 오류 창", {.serial = "TVFLT0002", .complete_status = 500, .error_box = true}},
        {"완료 응답 없음", {.serial = "TVFLT0003", .complete_hangs = true}},
        {"", {.serial = "TVFLT0004", .customer = "가람물산"}},
        {"완료 후 20초 멈춤 (재클릭 방지 없음)",
         {.serial = "TVFLT0005", .complete_busy_ms = 20000}},
        {"저장·완료 버튼 숨김",
         {.serial = "TVFLT0006", .save_button_hidden = true, .complete_button_hidden = true}},
        {"버튼 위를 덮은 레이어", {.serial = "TVFLT0007", .buttons_covered = true}},
        {"완료 후 응답 없음 (콜은 닫힘)",
         {.serial = "TVFLT0009", .complete_hangs_after_closing = true}},
        {"양식 위 공지사항 (닫기 있음)", {.serial = "TVFLT0010", .notice_layer = true}},
        {"양식 위 안내창 (닫을 수 없음)", {.serial = "TVFLT0011", .stuck_layer = true}},
        {"양식 첫 열기 4초 지연", {.serial = "TVFLT0012", .form_delay_ms = 4000}},
        {"양식 첫 열기 20초 지연", {.serial = "TVFLT0013", .form_delay_ms = 20000}},
        {"저장 거절 문구 (HTTP 200)",
         {.serial = "TVFLT0014",
          .save_refusal_words = "필수 입력 항목(도착 시간)이 누락되었습니다."}},
        {"처음 보는 성공 문구 (저장·완료)",
         {.serial = "TVFLT0015",
          .save_alert = "접수 내용이 반영되었습니다",
          .complete_alert = "작업 종료가 반영되었습니다"}},
        {"첫 저장만 503 + 오류 창",
         {.serial = "TVFLT0016", .error_box = true, .save_fails_once = PassingFault::status_503}},
        {"첫 저장만 연결 끊김", {.serial = "TVFLT0017", .save_fails_once = PassingFault::reset}},
        {"양식 앞 숨은 c_meter (지난 검침 12000)",
         {.serial = "TVFLT0018", .shadow_input = "c_meter"}},
        {"arr_time 이름 바뀜 (arr_tm, 페이지가 03:26 채움)",
         {.serial = "TVFLT0019", .renamed_field = "arr_time", .renamed_to = "arr_tm"}},
        {"이미 처리된 접수 (Start Work 알림창)",
         {.serial = "TVFLT0020", .already_handled = AlreadyHandled::box}},
        {"이미 처리된 접수 (안내 페이지)",
         {.serial = "TVFLT0021", .already_handled = AlreadyHandled::page}},
        {"", {.serial = "TVFLT0008", .customer = "누리학원"}},
    };
}

std::map<std::string, std::string> add_faulty_calls(PortalSite& site) {
    site.set_list({.page_size = 4, .loading = ListLoading::more_button});
    std::map<std::string, std::string> faults;
    for (FaultyCall& call : faulty_calls()) {
        faults[call.setup.serial] = call.fault;
        site.add_call(std::move(call.setup));
    }
    return faults;
}

// One line per call, in a fixed form a script may read: what the portal holds, whatever the
// program made of it.
void print_records(const PortalSite& site, const std::map<std::string, std::string>& faults) {
    for (const CallRecord& record : site.calls()) {
        const auto fault = faults.find(record.serial);
        std::cout << "포털 기록: " << record.serial << " | "
                  << (fault == faults.end() || fault->second.empty() ? "없음" : fault->second)
                  << " | 양식 " << record.form_opens << "회 | 저장 " << record.saves
                  << "회 | 저장됨 " << record.saves_stored << "회 | 완료 요청 "
                  << record.completions << "회 | " << (record.completed ? "완료됨" : "열림")
                  << " | 중복 완료 " << record.repeated_completions << "회\n";
    }
    std::cout.flush();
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
    std::mutex out;
    site.set_activity_listener([&out](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    });
    unsigned long port = 0;
    bool faults_wanted = false;
    bool usable = true;
    for (int i = 1; i < argc && usable; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        if (arg == "--faults") {
            faults_wanted = true;
        } else if (arg == "--expire-after" && i + 1 < argc) {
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
        std::cerr << "usage: tavno-portal-site [port] [--faults] [--expire-after N] "
                     "[--outage-after N SECONDS]\n";
        return 2;
    }
    std::map<std::string, std::string> faults;
    if (faults_wanted)
        faults = add_faulty_calls(site);
    else
        add_demo_calls(site);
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
        // The calls and their faults, so that a script knows what to load without a list of
        // its own to keep in step with this one.
        for (const auto& [serial, fault] : faults)
            std::cout << "콜: " << serial << " | " << (fault.empty() ? "없음" : fault) << '\n';
        std::cout.flush();
    }
    int signal = 0;
    sigwait(&stop_signals, &signal);
    site.stop();
    if (faults_wanted) {
        std::lock_guard lock(out);
        print_records(site, faults);
    }
    return 0;
}
