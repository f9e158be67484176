/*
 * Serves the test portal over HTTP: login, call lists, the work report form, and the saves and
 * completions sent from it. A request first meets the outage check, then, except on the login and
 * redirect routes, the session check in page() or data(), and then a handler that changes the call
 * book and words its answer from the copy it gets back. PortalState is shared by the handlers and
 * guards its listener, its expiry and outage figures, and its holds with separate mutexes. A
 * handler playing a hanging portal blocks until stop_holding releases it.
 */
#include "portal_routes.hpp"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "page_text.hpp"

namespace tavno::testing {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr std::string_view login_path = "/app/login.php";
constexpr std::string_view my_call_list_path = "/app/call_list_my.php";
// This path redirects on to the list of open calls, so a login without a usable prev ends there.
constexpr std::string_view signed_in_home = "/app/";
const std::string html_type = "text/html; charset=utf-8";
const std::string json_type = "application/json; charset=utf-8";

std::string percent_encoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative, which isalnum must not be
        // given and which could not index hex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            // Each escaped byte becomes three characters: "/" is 0x2F, so the upper half picks 2
            // and the lower half F, giving %2F. UTF-8 text is encoded byte by byte.
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

// Only a path on this site may follow a login, so the login page cannot be used to send a
// signed-in browser elsewhere or to smuggle header lines into the redirect.
bool is_local_path(std::string_view path) {
    // Browsers take "//" and "/\" at the start for the beginning of another host's address, so one
    // leading slash is not enough. The empty string fails as well, and login then falls back to
    // the home path.
    if (!path.starts_with('/') || path.starts_with("//") || path.starts_with("/\\")) return false;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::optional<std::size_t> number_of(std::string_view text) {
    std::size_t no = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), no);
    // Both checks are needed: from_chars stops at the first character that is no digit without an
    // error, so "3x" gives 3 with end before the x. Empty text and a number too large for size_t
    // come back as errors.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return no;
}

std::optional<std::size_t> call_number(const Request& req) {
    return number_of(req.get_param_value("no"));
}

// The call a bare request target names: "/app/work_report_save.php?no=3" gives 3.
std::optional<std::size_t> call_number_of_target(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(query + 1);
    for (;;) {
        const auto end = rest.find('&');
        // For the last pair end is npos and substr takes the whole rest. The first "no=" decides:
        // if its value is no number, later pairs are not tried.
        const std::string_view pair = rest.substr(0, end);
        if (pair.starts_with("no=")) return number_of(pair.substr(3));
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

std::string_view name_of(CardKind kind) {
    switch (kind) {
        case CardKind::dl:
            return "dl";
        case CardKind::tr:
            return "tr";
        case CardKind::li:
            return "li";
        case CardKind::article:
            return "article";
    }
    // With no default in the switch, a compiler can point out a kind that has no name here; this
    // return covers a value outside the cases.
    return "dl";
}

std::string work_report_href(std::size_t no) {
    return "/app/work_report.php?no=" + std::to_string(no);
}

json card_of(const BookedCall& call) {
    const CallSetup& setup = call.setup;
    return {
        {"serial", setup.serial},
        {"customer", setup.customer},
        {"model", setup.model},
        {"extra", setup.extra_text},
        {"card", name_of(setup.card)},
        {"start_work", setup.start_work == StartWorkControl::link ? "link" : "button"},
        {"place", setup.start_work_place == StartWorkPlace::card ? "card" : "parent"},
        {"href", work_report_href(call.no)},
        {"handled", setup.already_handled == AlreadyHandled::box},
    };
}

json page_json(const CallPage& page) {
    // An array from the start, so a page without calls sends [] and not null.
    json cards = json::array();
    for (const BookedCall& call : page.calls) cards.push_back(card_of(call));
    return {{"calls", cards}, {"more", page.more}};
}

// Classes on the form's <body>; the page's style sheet and script give them their effect.
std::string form_variant_classes(const CallSetup& setup) {
    // Only literal names go in, which is why work_report_page can pass the result on without
    // escaping it.
    std::string classes;
    const auto add = [&](bool on, std::string_view name) {
        if (!on) return;
        if (!classes.empty()) classes += ' ';
        classes += name;
    };
    add(setup.option_values_only, "option_values_only");
    add(setup.save_button_hidden, "save_hidden");
    add(setup.complete_button_hidden, "complete_hidden");
    // The other way round from its neighbours: the class marks a form that stays silent, so it is
    // added when the dialogs are off.
    add(!setup.complete_dialogs, "complete_silent");
    add(setup.save_hangs, "save_hangs");
    add(setup.buttons_covered, "buttons_covered");
    add(setup.notice_layer, "notice_layer");
    add(setup.stuck_layer, "stuck_layer");
    return classes;
}

// A file input sends a part with a file name and a content type even when it is empty;
// a text field sends neither.
Submission submission_of(const Request& req) {
    Submission submission;
    for (const auto& [name, part] : req.files) {
        // An empty file input is told from a text field by its content type and then left out, so
        // it appears neither as a field nor as a file. Where a name comes twice, the later part
        // replaces the earlier.
        const bool from_file_input = !part.filename.empty() || !part.content_type.empty();
        if (!from_file_input)
            submission.fields[name] = part.content;
        else if (!part.filename.empty())
            submission.files[name] = {part.filename, part.content.size()};
    }
    return submission;
}

// Gives the text fields as JSON and then each file by its input, for example " file2=a.pdf(120
// bytes)"; the content of a file is not kept, only its size.
std::string described(const CallRecord& record) {
    std::string text = json_text(record.fields);
    for (const auto& [input, file] : record.files)
        text += " " + input + "=" + file.name + "(" + std::to_string(file.size) + " bytes)";
    return text;
}

using Handler = void (*)(PortalState&, const Request&, Response&);

// What a refused request is answered with: the page shows `words` in its box when the call asks
// for one.
json refusal(const CallSetup& setup, const char* words) {
    json body{{"error", words}};
    if (setup.error_box) body["alert"] = words;
    return body;
}

void reply(Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(json_text(body), json_type);
}

std::string site_page(const PortalState& state, std::string_view file,
                      const std::map<std::string, std::string>& values) {
    // The file is read again for each request, so a change to it shows at the next load. A
    // placeholder without a value throws from here.
    return fill_placeholders(read_site_file(state.site_dir / "pages" / file), values);
}

// The reading a portal keeps from the last visit, before the form and outside it: an input of a
// form field's name that is in the page but not displayed.
std::string last_reading_block(const CallSetup& setup) {
    if (setup.shadow_input.empty()) return "";
    const std::string name = html_escaped(setup.shadow_input);
    // Standing before the form, this input is the first one that a lookup by name alone would
    // find, with 12000 in it.
    return "<section class=\"last_reading\" hidden>\n"
           "  <h2>지난 검침</h2>\n"
           "  <input type=\"text\" name=\"" +
           name +
           "\" value=\"12000\">\n"
           "</section>";
}

// Where the page sends the call's first save: to the listener that resets it, while that fault
// is to come.
std::string reset_save_origin(const PortalState& state, const BookedCall& call) {
    // The page gets the other listener's port only while a reset is still to come. Once
    // note_reset_save has marked the fault spent, a freshly loaded form gets the empty string
    // instead.
    if (call.setup.save_fails_once != PassingFault::reset || call.save_fault_spent) return "";
    return "http://127.0.0.1:" + std::to_string(state.resets.port());
}

std::string work_report_page(const PortalState& state, const BookedCall& call) {
    const CallSetup& setup = call.setup;
    std::string page = read_site_file(state.site_dir / "pages" / "work_report.html");
    // Renamed before the placeholders are filled, so only names written in the page file change.
    // The last_reading input comes in as a value and keeps the name its setup gave it.
    if (!setup.renamed_field.empty())
        page = with_name_changed(page, setup.renamed_field, setup.renamed_to);
    // Text from the setup is escaped on its way in. What goes in as it stands is numbers, the
    // class list made of literals, and the block that last_reading_block has already escaped.
    return fill_placeholders(page, {{"no", std::to_string(call.no)},
                                    {"serial", html_escaped(setup.serial)},
                                    {"customer", html_escaped(setup.customer)},
                                    {"model", html_escaped(setup.model)},
                                    {"variant_classes", form_variant_classes(setup)},
                                    {"missing_option", html_escaped(setup.missing_option)},
                                    {"reset_save", html_escaped(reset_save_origin(state, call))},
                                    {"renamed_field", html_escaped(setup.renamed_field)},
                                    {"renamed_to", html_escaped(setup.renamed_to)},
                                    {"last_reading", last_reading_block(setup)},
                                    {"complete_busy_ms", std::to_string(setup.complete_busy_ms)}});
}

bool signed_in(const PortalState& state, const Request& req) {
    return state.sessions.admits(req.get_header_value("Cookie"));
}

// A page asked for without a session goes to the login page, which comes back to it.
httplib::Server::Handler page(PortalState& state, Handler handler) {
    // Captures state by reference, so the PortalState has to outlive the server these handlers are
    // registered with.
    return [&state, handler](const Request& req, Response& res) {
        if (!signed_in(state, req)) {
            // The target holds the query too, so the login can come back to the same call:
            // "/app/work_report.php?no=3" travels as "%2Fapp%2Fwork_report.php%3Fno%3D3".
            // Unencoded, an "&" in it would end prev early.
            res.set_redirect(std::string(login_path) + "?prev=" + percent_encoded(req.target));
            return;
        }
        handler(state, req, res);
    };
}

// Answers a missing session with 401 and JSON. A script's request would follow a redirect unseen
// and take the login page for its data.
httplib::Server::Handler data(PortalState& state, Handler handler) {
    return [&state, handler](const Request& req, Response& res) {
        if (!signed_in(state, req)) return reply(res, 401, {{"error", "로그인이 필요합니다."}});
        handler(state, req, res);
    };
}

void login_page(PortalState& state, const Request& req, Response& res) {
    // Escaped here for its place in the page but not yet judged; login decides whether the path
    // may be followed.
    const std::string prev =
        req.has_param("prev") ? req.get_param_value("prev") : std::string(signed_in_home);
    res.set_content(site_page(state, "login.html", {{"prev", html_escaped(prev)}}), html_type);
}

void login(PortalState& state, const Request& req, Response& res) {
    // No id or password is turned down: the pair is recorded for the test to read and a session is
    // opened.
    LoginRecord login{req.get_param_value("id"), req.get_param_value("passwd")};
    // Told before the record is moved into the book, after which its id could no longer be relied
    // on.
    state.tell("로그인: " + login.id);
    state.book.record_login(std::move(login));
    res.set_header("Set-Cookie", std::string(SessionGate::cookie_name) + "=" +
                                     state.sessions.open_session() +
                                     "; Path=/; HttpOnly; SameSite=Lax");
    const std::string prev = req.get_param_value("prev");
    // 303 makes the browser fetch the next page with GET after this POST.
    res.set_redirect(is_local_path(prev) ? prev : std::string(signed_in_home), 303);
}

void call_list(PortalState& state, const Request&, Response& res) {
    json rows = json::array();
    // Shows completed calls too, with their state and number of saves, while my_call_list shows
    // only the open ones.
    for (const BookedCall& call : state.book.all()) {
        rows.push_back({{"serial", call.setup.serial},
                        {"customer", call.setup.customer},
                        {"model", call.setup.model},
                        {"state", call.record.completed ? "완료" : "진행중"},
                        {"saves", call.record.saves}});
    }
    res.set_content(site_page(state, "call_list.html", {{"calls_json", script_json(rows)}}),
                    html_type);
}

void my_call_list(PortalState& state, const Request&, Response& res) {
    json first = page_json(state.book.open_calls(0));
    // Only the first stretch says how further ones are loaded; the answers of my_call_list_more
    // carry just the calls and whether more follow.
    first["loading"] = state.book.list().loading == ListLoading::scroll ? "scroll" : "more_button";
    res.set_content(site_page(state, "call_list_my.html", {{"list_json", script_json(first)}}),
                    html_type);
}

void my_call_list_more(PortalState& state, const Request& req, Response& res) {
    std::size_t offset = 0;
    const std::string text = req.get_param_value("offset");
    // An offset that is missing, no number or too large leaves 0 in place, so the answer starts
    // again from the first open call.
    std::from_chars(text.data(), text.data() + text.size(), offset);
    reply(res, 200, page_json(state.book.open_calls(offset)));
}

void work_report(PortalState& state, const Request& req, Response& res) {
    const auto no = call_number(req);
    // Counts the opening before the answer is chosen, so an opening that ends in the already
    // handled notice counts as well.
    const auto call = no ? state.book.note_form_open(*no) : std::nullopt;
    if (!call) {
        res.status = 404;
        res.set_content("없는 콜입니다.", "text/plain; charset=utf-8");
        return;
    }
    const CallSetup& setup = call->setup;
    // The count already includes this opening, so 1 means the first. A reload of the form is
    // served without the delay.
    if (setup.form_delay_ms > 0 && call->record.form_opens == 1)
        state.hold_for(std::chrono::milliseconds(setup.form_delay_ms));
    if (setup.already_handled == AlreadyHandled::page) {
        state.tell("이미 처리된 접수 안내: " + setup.serial);
        return res.set_content(
            site_page(state, "already_handled.html", {{"serial", html_escaped(setup.serial)}}),
            html_type);
    }
    res.set_content(work_report_page(state, *call), html_type);
}

void refuse_save(PortalState& state, const BookedCall& call, int status, Response& res) {
    state.tell("저장 " + std::to_string(call.record.saves) + "회 (HTTP " + std::to_string(status) +
               "): " + call.record.serial);
    reply(res, status,
          refusal(call.setup, "저장 중 오류가 발생했습니다. 잠시 후 다시 시도해 주세요."));
}

void save(PortalState& state, const Request& req, Response& res) {
    const auto no = call_number(req);
    // Counting the save and choosing its fate happen in one locked step. What follows only words
    // the answer from the returned copy, so another save arriving meanwhile cannot change it.
    const auto received = no ? state.book.record_save(*no, submission_of(req)) : std::nullopt;
    if (!received) return reply(res, 404, {{"error", "없는 콜입니다."}});
    const BookedCall& call = received->call;
    const CallSetup& setup = call.setup;
    const CallRecord& record = call.record;
    const std::string count = "저장 " + std::to_string(record.saves) + "회";
    switch (received->fate) {
        case SaveFate::failed_once:
            return refuse_save(state, call, 503, res);
        case SaveFate::refused_status:
            return refuse_save(state, call, setup.save_status, res);
        case SaveFate::hangs:
            state.tell(count + " (응답 없음): " + record.serial);
            // Keeps this server thread until stop_holding, so the 503 below goes out only once the
            // portal is being stopped.
            state.hold_until_stopped();
            return reply(res, 503, {{"error", "포털이 멈췄습니다."}});
        case SaveFate::refused_words:
            // Answered as a stored save is: only the alert's words tell the refusal.
            state.tell(count + " (거절: " + setup.save_refusal_words + "): " + record.serial);
            return reply(res, 200, {{"alert", setup.save_refusal_words}});
        case SaveFate::stored:
            break;
    }
    state.tell(count + ": " + record.serial + " 확인자=" + record.confirmer);
    const auto& limit = setup.save_dialogs;
    // No limit means the alert comes with each stored save. With a limit of 1, save 1 gets it and
    // save 2 an empty object; 0 silences them all. saves counts failed attempts too, so a first
    // save that failed uses up one.
    const bool answers = !limit || record.saves <= *limit;
    reply(res, 200, answers ? json{{"alert", setup.save_alert}} : json::object());
}

void complete(PortalState& state, const Request& req, Response& res) {
    const auto no = call_number(req);
    const auto call = no ? state.book.record_completion(*no, submission_of(req)) : std::nullopt;
    if (!call) return reply(res, 404, {{"error", "없는 콜입니다."}});
    // Both cases look the same to the client. Whether the call was closed was settled before, in
    // record_completion.
    if (call->setup.complete_hangs || call->setup.complete_hangs_after_closing) {
        state.tell("완료 (응답 없음): " + call->record.serial);
        state.hold_until_stopped();
        return reply(res, 503, {{"error", "포털이 멈췄습니다."}});
    }
    if (const int status = call->setup.complete_status; status != 200) {
        state.tell("완료 (HTTP " + std::to_string(status) + "): " + call->record.serial);
        return reply(res, status, refusal(call->setup, "완료 처리 중 오류가 발생했습니다."));
    }
    state.tell("완료: " + call->record.serial + " " + described(call->record));
    // Reached only by an accepted completion, since the refused and unanswered ones return above.
    // It may end the sessions or begin an outage; this request is past both checks and still gets
    // its answer, and the next one meets them.
    state.count_completion();
    reply(res, 200,
          call->setup.complete_dialogs ? json{{"alert", call->setup.complete_alert}}
                                       : json::object());
}

}  // namespace

void PortalState::set_listener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(listener_mutex_);
    listener_ = std::move(listener);
}

void PortalState::tell(const std::string& line) {
    std::lock_guard lock(listener_mutex_);
    // Called with the lock held, so lines from several threads reach the listener one at a time,
    // and a listener that has been replaced is not called after set_listener returns. A slow
    // listener holds up every thread that has something to tell.
    if (listener_) listener_(line);
}

void PortalState::expire_sessions_after(std::size_t completions) {
    std::lock_guard lock(expiry_mutex_);
    // Compared with the completions counted so far, not with those from now on; 0 turns the expiry
    // off.
    session_completions_ = completions;
}

void PortalState::count_completion() {
    std::lock_guard lock(expiry_mutex_);
    ++completions_;
    // At or above the limit, so a session opened after the first expiry ends at the next
    // completion: with a limit of 2, completions 2, 3 and 4 each end them all.
    if (session_completions_ != 0 && completions_ >= session_completions_) sessions.end_all();
    // Equality starts the outage at one completion only; with >= each later one would start it
    // anew. A length of 0 means no outage is planned.
    if (outage_.length.count() > 0 && completions_ == outage_.after_completions)
        outage_end_ = std::chrono::steady_clock::now() + outage_.length;
}

void PortalState::plan_outage(Outage outage) {
    std::lock_guard lock(expiry_mutex_);
    outage_ = outage;
    // For a count already reached, the equality in count_completion would come too late, so the
    // outage begins now. With after_completions at 0 it begins as soon as it is planned.
    if (outage.after_completions <= completions_)
        outage_end_ = std::chrono::steady_clock::now() + outage.length;
}

int PortalState::outage_status() const {
    std::lock_guard lock(expiry_mutex_);
    // 0 stands for no outage. It ends by itself when the clock passes outage_end_, and the steady
    // clock keeps a change of the system time from stretching or cutting it.
    return std::chrono::steady_clock::now() < outage_end_ ? outage_.status : 0;
}

void PortalState::hold_until_stopped() {
    std::unique_lock lock(hold_mutex_);
    // The predicate sends a stray wakeup back to waiting, and lets a hold that begins after
    // stop_holding return at once.
    hold_released_.wait(lock, [this] { return stopping_; });
}

void PortalState::hold_for(std::chrono::milliseconds length) {
    std::unique_lock lock(hold_mutex_);
    // Waits for the full length unless the portal is stopped first, so a long form delay does not
    // hold up the end of a test.
    hold_released_.wait_for(lock, length, [this] { return stopping_; });
}

void PortalState::stop_holding() {
    {
        std::lock_guard lock(hold_mutex_);
        // Set under the mutex, so a thread that has just found it false and is about to sleep
        // cannot miss the notification that follows.
        stopping_ = true;
    }
    hold_released_.notify_all();
}

void note_reset_save(PortalState& state, const std::string& target) {
    const auto no = call_number_of_target(target);
    const auto call = no ? state.book.record_reset_save(*no) : std::nullopt;
    // A target that names no known call is only told. A known one has been counted in the book and
    // its fault spent, so the next form page no longer points at the resetting listener.
    if (!call) return state.tell("연결 끊음: " + target);
    state.tell("저장 " + std::to_string(call->record.saves) +
               "회 (연결 끊음): " + call->record.serial);
}

void add_portal_routes(httplib::Server& server, PortalState& state) {
    // An outage answers before any route, the static files included.
    server.set_pre_routing_handler([&state](const Request& req, Response& res) {
        // Asked once and kept, since the outage may end between two questions and the second would
        // then give 0.
        const int status = state.outage_status();
        // Unhandled lets the server go on to the routes; Handled below ends the request with the
        // outage page.
        if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
        state.tell("응답 " + std::to_string(status) + ": " + req.path);
        res.status = status;
        res.set_content("<!DOCTYPE html><title>" + std::to_string(status) +
                            "</title><h1>Service Unavailable</h1>",
                        html_type);
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto home = [](const Request&, Response& res) {
        res.set_redirect(std::string(my_call_list_path));
    };
    server.Get("/", home);
    server.Get(std::string(signed_in_home), home);
    // Registered without page() or data(): behind page(), a browser without a session would be
    // redirected from the login page to itself without end.
    server.Get(std::string(login_path),
               [&state](const Request& req, Response& res) { login_page(state, req, res); });
    server.Post(std::string(login_path),
                [&state](const Request& req, Response& res) { login(state, req, res); });
    server.Get("/app/call_list.php", page(state, call_list));
    server.Get(std::string(my_call_list_path), page(state, my_call_list));
    server.Get("/app/call_list_my_data.php", data(state, my_call_list_more));
    server.Get("/app/work_report.php", page(state, work_report));
    server.Post("/app/work_report_save.php", data(state, save));
    server.Post("/app/work_report_complete.php", data(state, complete));
}

}  // namespace tavno::testing
