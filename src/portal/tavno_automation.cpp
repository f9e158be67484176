#include "portal/tavno_automation.hpp"

#include <cxxabi.h>

#include <filesystem>
#include <memory>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

constexpr int kDefaultTimeoutMs = 15000;
constexpr int kFillClickTimeoutMs = 2000;
constexpr const char* kPasswordMask = "********";

std::string type_name_of(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

// The first line of the trimmed message, or the error's type when it says nothing.
std::string short_error(const std::exception& e) {
    const std::string text = trimmed(e.what());
    if (text.empty()) return type_name_of(e);
    return text.substr(0, text.find('\n'));
}

int whole_number_or(const ConfigRecord& config, const char* key, int fallback) {
    if (!config.is_object() || !config.contains(key)) return fallback;
    const auto& value = config[key];
    if (value.is_number()) return value.get<int>() == 0 ? fallback : value.get<int>();
    const std::string text = trimmed(value_text(value));
    if (text.empty()) return fallback;
    const long long parsed = parse_whole_number(text);
    return parsed == 0 ? fallback : static_cast<int>(parsed);
}

std::string text_member_or_default(const ConfigRecord& config, const char* key) {
    if (config.is_object() && config.contains(key)) return value_text(config[key]);
    return value_text(DEFAULT_CONFIG()[key]);
}

}  // namespace

TavnoAutomation::TavnoAutomation(Logger logger, JobResultReporter job_result_reporter)
    : logger(std::move(logger)), job_result_reporter(std::move(job_result_reporter)) {}

TavnoAutomation::~TavnoAutomation() {
    std::lock_guard guard(_lock);
    _release_locked();
}

void TavnoAutomation::log(const std::string& msg) const { logger(msg); }

void TavnoAutomation::report_job_result(int row_index, bool ok, const std::string& message) const {
    if (!job_result_reporter) return;
    try {
        job_result_reporter(row_index, ok, message);
    } catch (...) {
    }
}

JobRecord TavnoAutomation::_normalize_job(const JobRecord& job) { return normalize_job(job); }

cdp::Page* TavnoAutomation::open_page() const {
    std::lock_guard guard(_lock);
    return page.get();
}

std::string TavnoAutomation::_session_state_path() const {
    return (std::filesystem::current_path() / std::string(SESSION_STATE_FILE)).string();
}

cdp::Page& TavnoAutomation::current_page() const {
    if (!page) throw std::logic_error("브라우저 페이지가 열려 있지 않습니다.");
    return *page;
}

std::unique_ptr<cdp::Browser> TavnoAutomation::_launch_chromium_with_fallback(
    const ConfigRecord& config) {
    cdp::LaunchOptions options;
    options.headless =
        config.is_object() && config.contains("headless") && value_flag(config["headless"]);
    options.slow_mo_ms = whole_number_or(config, "slow_mo_ms", 0);

    const std::string own_label = std::string(BROWSER_DRIVER_NAME) + " Chromium";
    const std::pair<std::string, std::optional<std::string>> attempts[] = {
        {"Chrome", "chrome"}, {"Edge", "msedge"}, {own_label, std::nullopt}};

    std::vector<std::string> errors;
    for (const auto& [browser_name, channel] : attempts) {
        log("브라우저 실행 시도: " + browser_name);
        try {
            options.channel = channel;
            auto launched = _driver->launch(options);
            log("브라우저 실행 성공: " + browser_name);
            return launched;
        } catch (const std::exception& e) {
            const std::string reason = short_error(e);
            errors.push_back(browser_name + ": " + reason);
            log("브라우저 실행 실패(" + browser_name + "): " + reason);
        }
    }
    std::string joined;
    for (const auto& error : errors) joined += (joined.empty() ? "" : " / ") + error;
    throw std::runtime_error("사용 가능한 브라우저를 찾지 못했습니다. " + joined);
}

void TavnoAutomation::_open_browser_page(const ConfigRecord& config, bool use_saved_session) {
    if (page) return;
    log("브라우저 실행 (Chrome 우선, 없으면 Edge, 마지막으로 기본 Chromium)");
    _driver = cdp::Driver::start();
    try {
        browser = _launch_chromium_with_fallback(config);
    } catch (...) {
        try {
            _driver->stop();
        } catch (...) {
        }
        _driver.reset();
        throw;
    }

    // A failure from here on must not leave a browser running without a page.
    try {
        const std::string session_path = _session_state_path();
        if (use_saved_session && std::filesystem::exists(session_path)) {
            log("저장된 세션 불러오기: " + session_path);
            context = browser->new_context(std::filesystem::path(session_path));
        } else {
            context = browser->new_context();
        }
        page = context->new_page();
        page->set_default_timeout(whole_number_or(config, "default_timeout_ms", kDefaultTimeoutMs));
        page->on_dialog([this](cdp::Dialog& dialog) { _on_dialog(dialog); });
    } catch (...) {
        _release_locked();
        throw;
    }
}

void TavnoAutomation::_on_dialog(cdp::Dialog& dialog) {
    std::string message;
    std::string dtype = "dialog";
    try {
        message = dialog.message();
    } catch (...) {
    }
    try {
        dtype = dialog.type();
    } catch (...) {
    }
    ++_dialog_seq;
    if (!message.empty())
        log("알림창(" + dtype + "): " + message);
    else
        log("알림창(" + dtype + ") 발생");
    _accept_dialog_safely(dialog);
}

void TavnoAutomation::_accept_dialog_safely(cdp::Dialog& dialog) noexcept {
    try {
        dialog.accept();
    } catch (...) {
    }
}

void TavnoAutomation::_arm_next_dialog_auto_accept() {
    try {
        current_page().once_dialog([](cdp::Dialog& dialog) { _accept_dialog_safely(dialog); });
    } catch (...) {
    }
}

void TavnoAutomation::_wait_1s(const std::string& reason) {
    cdp::Page& p = current_page();
    if (!reason.empty()) log("대기 1초: " + reason);
    try {
        p.wait_for_timeout(1000);
    } catch (...) {
    }
}

void TavnoAutomation::_fill_if_present(const std::string& selector,
                                       const nlohmann::ordered_json& value,
                                       const std::optional<std::string>& shown_value) {
    cdp::Page& p = current_page();
    const std::string text = value_text(value);
    if (text.empty()) return;
    try {
        p.locator(selector).first().click(kFillClickTimeoutMs);
        p.locator(selector).first().fill(text);
        log("입력: " + selector + " = " + shown_value.value_or(text));
    } catch (const std::exception& e) {
        log("입력 실패/스킵 (" + selector + "): " + e.what());
    }
}

void TavnoAutomation::_save_session_state_locked() {
    if (!context) throw std::runtime_error("브라우저 세션이 없습니다.");
    const std::string path = _session_state_path();
    context->storage_state(path);
    log("로그인 세션 저장: " + path);
}

void TavnoAutomation::save_session_state() {
    std::lock_guard guard(_lock);
    if (shut_down_) return;
    _save_session_state_locked();
}

void TavnoAutomation::prepare_login_page_and_fill_credentials(const ConfigRecord& config) {
    std::lock_guard guard(_lock);
    if (shut_down_) return;
    if (!page)
        _open_browser_page(config, false);
    else
        log("기존 브라우저 세션 재사용");

    const std::string login_url = text_member_or_default(config, "login_url");
    page->goto_url(login_url);
    log("로그인 페이지 열기: " + login_url);

    const nlohmann::ordered_json empty = "";
    const auto member = [&](const char* key) -> const nlohmann::ordered_json& {
        return config.is_object() && config.contains(key) ? config[key] : empty;
    };
    _fill_if_present("input[name=\"id\"]", member("login_id"));
    _fill_if_present("input[name=\"passwd\"]", member("login_password"), kPasswordMask);
    log("아이디/비밀번호 자동 입력 완료");
    log("문자/추가 인증/숫자 입력은 수동으로 진행하세요");
}

void TavnoAutomation::_release_locked() noexcept {
    if (context) {
        try {
            context->close();
        } catch (...) {
        }
    }
    if (browser) {
        try {
            browser->close();
        } catch (...) {
        }
    }
    if (_driver) {
        try {
            _driver->stop();
        } catch (...) {
        }
    }
    page.reset();
    context.reset();
    browser.reset();
    _driver.reset();
}

void TavnoAutomation::close() {
    std::lock_guard guard(_lock);
    _release_locked();
    log("브라우저 세션 종료");
}

void TavnoAutomation::shutdown() {
    std::lock_guard guard(_lock);
    shut_down_ = true;
    _release_locked();
    log("브라우저 세션 종료");
}

}  // namespace tavno
