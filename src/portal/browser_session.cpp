// The browser session: launching a browser, opening the page (optionally from the saved session),
// the login page, saving the session and releasing everything.

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"
#include "portal/record_members.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kDefaultTimeoutMs = 15000;
constexpr const char* kPasswordMask = "********";

}  // namespace

// Lends the page without giving up ownership: the result is null before a page is opened, and
// release_locked destroys the page it points to.
cdp::Page* TavnoAutomation::open_page() const {
    std::lock_guard guard(lock_);
    return page_.get();
}

// Built from the working directory at each call, so saving and loading meet at the same file only
// while that directory stays the same.
std::string TavnoAutomation::session_state_path() const {
    return utf8_text(std::filesystem::current_path() / std::string(SESSION_STATE_FILE));
}

// Hands three launches, in order of preference, to probe::first_that_works. A launch that succeeds
// leaves its browser in `launched`, which is returned when the outcome has a winner; otherwise the
// reasons of all misses are joined into one exception.
std::unique_ptr<cdp::Browser> TavnoAutomation::launch_chromium_with_fallback(
    const ConfigRecord& config) {
    cdp::LaunchOptions options;
    options.headless = value_flag(member_or_null(config, "headless"));
    options.slow_mo_ms = whole_number_or(config, "slow_mo_ms", 0);

    std::unique_ptr<cdp::Browser> launched;
    const auto launch_on = [&](const std::string& browser_name,
                               const std::optional<std::string>& channel) {
        // The name and channel are copied so that a candidate does not depend on the temporaries
        // passed to launch_on; `options` and `launched` belong to the enclosing function and are
        // shared by reference.
        return probe::Candidate{browser_name, [&, browser_name, channel] {
                                    log("브라우저 실행 시도: " + browser_name);
                                    // Set on every try because the options are shared: the nullopt
                                    // of the last candidate clears the "msedge" left by the try
                                    // before it.
                                    options.channel = channel;
                                    launched = driver_->launch(options);
                                }};
    };
    const probe::Outcome outcome = probe::first_that_works(
        {launch_on("Chrome", "chrome"), launch_on("Edge", "msedge"),
         launch_on(std::string(kBrowserDriverName) + " Chromium", std::nullopt)},
        [&](const probe::Miss& miss) {
            log("브라우저 실행 실패(" + miss.label + "): " + miss.brief());
        });
    if (outcome) {
        log("브라우저 실행 성공: " + *outcome.winner);
        return launched;
    }
    std::string joined;
    for (const probe::Miss& miss : outcome.misses)
        joined += (joined.empty() ? "" : " / ") + miss.label + ": " + miss.brief();
    throw std::runtime_error("사용 가능한 브라우저를 찾지 못했습니다. " + joined);
}

// Keeps a page that is already open, whatever the config says. Otherwise driver, browser, context
// and page are made in that order, and a failure from the launch on releases what exists and is
// thrown again.
void TavnoAutomation::open_browser_page(const ConfigRecord& config, bool use_saved_session) {
    if (page_) return;
    log("브라우저 실행 (Chrome 우선, 없으면 Edge, 마지막으로 기본 Chromium)");
    driver_ = cdp::Driver::start();
    {
        // Before the launch: a browser that never answers as it starts is ended from the window
        // too, and then no further browser of the fallback starts.
        std::lock_guard kill_guard(kill_lock_);
        // The switch is held by the lambda itself, so kill_browser_now can pull it without reading
        // driver_ or waiting for lock_.
        browser_kill_ = [kill_switch = driver_->kill_switch()] { kill_switch.pull(); };
    }
    try {
        browser_ = launch_chromium_with_fallback(config);
    } catch (...) {
        release_locked();
        throw;
    }

    // A failure from here on must not leave a browser running without a page.
    try {
        const std::string session_path = session_state_path();
        // When no session file exists, asking for the saved session is no error: a fresh context
        // is opened instead.
        if (use_saved_session && std::filesystem::exists(session_path)) {
            log("저장된 세션 불러오기: " + session_path);
            try {
                context_ = browser_->new_context(path_from_utf8(session_path));
            } catch (const cdp::StorageStateRefused& refused) {
                // Only read: a new login saved over it is what mends it.
                throw std::runtime_error(
                    "저장된 로그인 세션 파일을 불러오지 않았습니다: " + refused.reason() +
                    " 파일은 그대로 두었습니다. 로그인 후 '로그인 세션 저장'을 다시 누르세요. (" +
                    session_path + ")");
            }
        } else {
            context_ = browser_->new_context();
        }
        page_ = context_->new_page();
        page_->set_default_timeout(
            whole_number_or(config, "default_timeout_ms", kDefaultTimeoutMs));
        // The handler reaches dialogs_ through this object, so the page must not outlive it.
        page_->on_dialog([this](cdp::Dialog& dialog) { dialogs_.on_dialog(dialog); });
    } catch (...) {
        release_locked();
        throw;
    }
}

void TavnoAutomation::save_session_state_locked() {
    if (!context_) throw std::runtime_error("브라우저 세션이 없습니다.");
    const std::string path = session_state_path();
    context_->storage_state(path);
    log("로그인 세션 저장: " + path);
}

void TavnoAutomation::save_session_state() {
    std::lock_guard guard(lock_);
    // After a shutdown this returns quietly: nothing is saved and the caller gets no exception.
    if (closed_for_good_) return;
    // A browser closed by hand has no session left to save.
    forget_lost_browser();
    save_session_state_locked();
}

void TavnoAutomation::prepare_login_page_and_fill_credentials(const ConfigRecord& config) {
    std::lock_guard guard(lock_);
    // Checked once the lock is held, so that a login request which waited while a shutdown ran
    // does not open a new browser.
    if (closed_for_good_) return;
    if (forget_lost_browser()) log(kReopeningLine);
    if (!page_)
        open_browser_page(config, false);
    else
        log("기존 브라우저 세션 재사용");

    const std::string login_url = text_member_or_default(config, "login_url");
    page_->goto_url(login_url);
    log("로그인 페이지 열기: " + login_url);

    const StepContext ctx = step_context(nullptr);
    fill_if_present(ctx, "input[name=\"id\"]", member_or_null(config, "login_id"));
    fill_if_present(ctx, "input[name=\"passwd\"]", member_or_null(config, "login_password"),
                    kPasswordMask);
    log("아이디/비밀번호 자동 입력 완료");
    log("문자/추가 인증/숫자 입력은 수동으로 진행하세요");
}

// The caller must hold lock_. The closing steps are best effort, so one failure does not keep the
// next from running, and the null checks let this run on a half-built session or a second time.
void TavnoAutomation::release_locked() noexcept {
    if (context_) probe::best_effort([&] { context_->close(); });
    if (browser_) probe::best_effort([&] { browser_->close(); });
    if (driver_) probe::best_effort([&] { driver_->stop(); });
    {
        std::lock_guard kill_guard(kill_lock_);
        // Cleared after the closing steps, so that kill_browser_now still has a switch to pull if
        // one of them hangs.
        browser_kill_ = nullptr;
    }
    // Destroyed in the reverse order of creation, so nothing outlives what made it.
    page_.reset();
    context_.reset();
    browser_.reset();
    driver_.reset();
}

void TavnoAutomation::close() {
    std::lock_guard guard(lock_);
    release_locked();
    log("브라우저 세션 종료");
}

void TavnoAutomation::shutdown() {
    std::lock_guard guard(lock_);
    // This is the difference from close, after which a login may open a new browser.
    closed_for_good_ = true;
    release_locked();
    log("브라우저 세션 종료");
}

// Waits for lock_ no longer than the budget. On false nothing was released, yet closed_for_good_
// stays set, so a later login or session save still returns at once.
bool TavnoAutomation::shutdown_within(std::chrono::milliseconds budget) {
    // No operation may begin from now on, even before the running one lets go.
    closed_for_good_ = true;
    std::unique_lock guard(lock_, budget);
    if (!guard.owns_lock()) return false;
    release_locked();
    log("브라우저 세션 종료");
    return true;
}

// Takes kill_lock_ and not lock_, so it can end a browser while an operation holding lock_ is
// stuck waiting on it.
void TavnoAutomation::kill_browser_now() noexcept {
    std::function<void()> kill;
    {
        std::lock_guard kill_guard(kill_lock_);
        // Copied here and called after kill_lock_ is free, so that a slow kill does not hold up
        // release_locked, which needs the same lock.
        kill = browser_kill_;
    }
    // Empty before a browser start and after a release, when there is nothing to end.
    if (!kill) return;
    kill();
    probe::best_effort([&] { log("브라우저 강제 종료"); });
}

}  // namespace tavno
