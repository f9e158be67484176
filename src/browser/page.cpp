/*
 * Drives one browser tab through DevTools protocol commands and keeps what the tab's events
 * report. PageState::open creates the tab, attaches a session and routes its events to on_event,
 * which records load events, drops handles of a replaced document, and answers dialogs. The Page
 * methods are thin wrappers over that shared state. Events are handled while a call or wait pumps
 * the connection, so cached handles, the dialog queue and the listener list can change in the
 * middle of a call made here.
 */
#include "browser/page.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/keys.hpp"
#include "browser/page_scripts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <regex>

namespace tavno::cdp {

namespace detail {

// The counter is atomic and shared by the whole process, so the names run "tavno-1", "tavno-2" and
// so on without repeating. Releasing one evaluation's group therefore cannot drop the handles of
// another.
std::string next_object_group() {
    static std::atomic<std::uint64_t> n{0};
    return "tavno-" + std::to_string(++n);
}

// Takes the exception's description, else the thrown value as JSON, else the general text. A
// script that runs throw "x" has a value but no description, so the result is "x" with its quotes.
std::string exception_text(const Json& details) {
    std::string text;
    if (auto e = details.find("exception"); e != details.end())
        text = e->value("description", e->contains("value") ? (*e)["value"].dump() : std::string());
    if (text.empty()) text = details.value("text", std::string("script error"));
    // Cuts the JavaScript stack: "Error: boom\n    at f (…)" becomes "Error: boom".
    if (auto at = text.find("\n    at "); at != std::string::npos) text.erase(at);
    return text;
}

// JSON has no NaN, infinities or negative zero, so the protocol sends those as strings in
// unserializableValue. A result with neither field, such as undefined, becomes null.
Json remote_value(const Json& remote) {
    if (auto v = remote.find("value"); v != remote.end()) return *v;
    if (auto u = remote.find("unserializableValue"); u != remote.end()) {
        const std::string s = u->get<std::string>();
        if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<double>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
        if (s == "-0") return -0.0;
        return s;  // a BigInt, as its text
    }
    return nullptr;
}

// Creates the target and attaches to it through the browser, then sets the tab up through its own
// session. The state must be owned by a shared_ptr, since both the event handler and handle_dialog
// take weak pointers to it.
std::shared_ptr<PageState> PageState::open(const std::shared_ptr<ContextState>& context,
                                           bool background) {
    if (context->closed) throw ClosedError("cdp: the context has been closed");
    auto& b = context->browser;
    Json params = {{"url", "about:blank"}, {"browserContextId", context->id}};
    if (background) params["background"] = true;
    const std::string target =
        b->call("Target.createTarget", params).at("targetId").get<std::string>();
    const std::string sid =
        b->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
            .at("sessionId")
            .get<std::string>();
    auto p = std::make_shared<PageState>();
    p->browser = b;
    p->context = context;
    p->conn = b->conn;
    p->target_id = target;
    p->session = b->conn->add_session(sid);
    // The state holds the session and the session holds this handler, so a shared pointer here
    // would form a cycle and keep both alive. The handler is set before Page.enable is sent, so
    // the events that command turns on find it in place.
    std::weak_ptr<PageState> weak = p;
    p->session->set_event_handler([weak](const Json& event) {
        if (auto page = weak.lock()) page->on_event(event);
    });
    // Sent together: the page takes them in order, and each would otherwise wait for the last.
    const std::vector<Json> replies =
        p->call_all({{"Page.enable", Json::object()},
                     {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
                     {"Emulation.setFocusEmulationEnabled", {{"enabled", true}}},
                     {"Page.getFrameTree", Json::object()}},
                    Clock::now() + kManagementTimeout);
    // The replies stand in the order of the commands, so the last one is the frame tree. on_event
    // needs this id to tell the main frame's load from that of an iframe.
    p->main_frame_id = replies.back()["frameTree"]["frame"].value("id", "");
    return p;
}

Json PageState::call(const std::string& method, Json params, Clock::time_point deadline) {
    return conn->call(session, method, std::move(params), deadline);
}

Json PageState::call(const std::string& method, Json params) {
    return call(method, std::move(params), deadline_in(default_timeout_ms));
}

std::vector<Json> PageState::call_all(const std::vector<Connection::Command>& commands,
                                      Clock::time_point deadline) {
    return conn->call_all(session, commands, deadline);
}

// The handle is cached for the life of the document. forget_document() empties it when the main
// frame navigates, and the next use fetches a new one.
std::string PageState::document_handle(Clock::time_point deadline) {
    if (document_object.empty()) fetch_document_objects(deadline);
    return document_object;
}

// Handle of the compiled kLocate function, fetched together with the document handle, so whichever
// of the two is asked for first fills both.
std::string PageState::locate_handle(Clock::time_point deadline) {
    if (locate_function.empty()) fetch_document_objects(deadline);
    return locate_function;
}

// Handles die with their document, so both go together. The counter lets a fetch that is under way
// notice that a navigation overtook it.
void PageState::forget_document() {
    document_object.clear();
    locate_function.clear();
    document_objects_wanted = false;
    ++documents_forgotten;
}

// Fetches both handles in one batch. They go into a group of their own, apart from the numbered
// groups that evaluate() releases after each run.
void PageState::fetch_document_objects(Clock::time_point deadline) {
    const auto evaluate = [](const std::string& expression) {
        return Connection::Command{"Runtime.evaluate",
                                   {{"expression", expression}, {"objectGroup", "tavno-document"}}};
    };
    // call_all() may handle a frameNavigated event before it returns, and that raises the counter.
    // A difference afterwards means the replies cannot be trusted to belong to the present
    // document.
    const std::uint64_t forgotten = documents_forgotten;
    const std::vector<Json> replies =
        call_all({evaluate("document"), evaluate("(" + scripts::kLocate + ")")}, deadline);
    for (const Json& reply : replies)
        if (auto d = reply.find("exceptionDetails"); d != reply.end())
            throw EvaluationError(exception_text(*d));
    // The page navigated while they were asked for: they may belong to the old document.
    if (forgotten != documents_forgotten)
        throw ProtocolError("cdp: the document changed while its objects were fetched");
    // Reached once both replies passed the exception check and no navigation came between, so the
    // two handles stored below belong to the same document.
    document_objects_wanted = false;
    document_object = replies[0].at("result").at("objectId").get<std::string>();
    locate_function = replies[1].at("result").at("objectId").get<std::string>();
}

void PageState::post(const std::string& method, Json params) {
    conn->post(session, method, std::move(params));
}

// Handles events until pred holds or the deadline passes; true means that pred held.
bool PageState::pump_until(Clock::time_point deadline, const std::function<bool()>& pred) {
    return conn->pump_until(session, deadline, pred);
}

// Waits out the whole time but uses it to fetch the handles of a newly loaded document. With
// wait(1000) and a load after 300 ms, the first pump ends at 300, the handles are fetched, and the
// loop pumps on for what is left of the same deadline. A negative time counts as 0.
void PageState::wait(int ms) {
    const auto deadline = deadline_in(std::max(0, ms));
    while (pump_until(deadline,
                      [this] { return document_objects_wanted && document_object.empty(); })) {
        document_objects_wanted = false;
        try {
            fetch_document_objects(deadline);
        } catch (const ClosedError&) {
            // A closed page or connection must reach the caller. Other errors are dropped below
            // because the fetch is done ahead of need and its failure does not spoil the wait.
            throw;
        } catch (const Error&) {
            forget_document();  // the next locator use asks again
        }
    }
}

bool PageState::wait_until(int ms, const std::function<bool()>& done) {
    return pump_until(deadline_in(std::max(0, ms)), done);
}

// Pauses through wait() and not by sleeping, so dialogs and other events are still handled during
// the pause.
void PageState::slow_mo() {
    if (browser->slow_mo_ms > 0) wait(browser->slow_mo_ms);
}

// Goes through the browser and not the tab's session. Errors are swallowed because the function is
// noexcept, and one that escaped would end the program.
void PageState::close_target() noexcept {
    try {
        browser->call("Target.closeTarget", {{"targetId", target_id}});
    } catch (...) {
    }
}

void PageState::goto_url(const std::string& url, int timeout_ms) {
    const auto deadline = deadline_in(timeout_ms);
    const std::string timeout_text = "page.goto: Timeout " + std::to_string(timeout_ms) +
                                     "ms exceeded navigating to \"" + url + "\"";
    Json r;
    try {
        r = call("Page.navigate", {{"url", url}}, deadline);
    } catch (const TimeoutError&) {
        throw TimeoutError(timeout_text);
    } catch (const ProtocolError& e) {
        throw ProtocolError(std::string("page.goto: ") + e.what() + " (" + url + ")");
    }
    // A navigation that fails, for example on an unknown host, still gets a normal reply; the
    // failure shows in errorText alone.
    if (auto err = r.value("errorText", std::string()); !err.empty())
        throw Error("page.goto: " + err + " at " + url);
    if (!r.contains("loaderId")) return;  // a navigation within the document
    // Matching on the loader id keeps a late load event of an earlier document from ending this
    // wait. The event is looked up in a list because it may have been handled before the wait
    // began.
    const std::string loader = r["loaderId"].get<std::string>();
    const bool loaded = pump_until(deadline, [&] {
        return std::find(loaded_loaders.begin(), loaded_loaders.end(), loader) !=
               loaded_loaders.end();
    });
    if (!loaded) throw TimeoutError(timeout_text + " (waiting for the \"load\" event)");
}

// Works in up to two calls under one deadline. The first evaluates the text without copying the
// result, which shows whether it is a function, an object or a plain value. A function is then
// called with arg, and an object is read back by value, in a second call on its handle.
Json PageState::evaluate(const std::string& script, const Json& arg, Clock::time_point deadline) {
    // The pattern below is anchored at the start, so leading white space must go first. Text of
    // nothing but white space gives b == npos and becomes an empty expression.
    const auto b = script.find_first_not_of(" \t\r\n");
    const auto e = script.find_last_not_of(" \t\r\n");
    std::string expr = b == std::string::npos ? std::string() : script.substr(b, e - b + 1);
    static const std::regex function_start(R"(^(async)?\s*function(\s|\())");
    // At the start of a script, "function (a) { … }" would be parsed as a declaration and fail for
    // want of a name; the parentheses make it an expression. Arrow functions are expressions
    // already and pass unchanged, as does a call like "functionName()", which the pattern does not
    // match.
    if (std::regex_search(expr, function_start)) expr = "(" + expr + ")";
    const std::string group = next_object_group();
    // Frees the page-side objects on every way out, exceptions included. The destructor must not
    // throw, since it may run while another exception unwinds. It refers to `group`, which is
    // declared before it and so outlives it.
    struct Release {
        PageState& p;
        const std::string& group;
        bool needed = true;
        ~Release() {
            if (!needed) return;
            try {
                p.post("Runtime.releaseObjectGroup", {{"objectGroup", group}});
            } catch (...) {
            }
        }
    } release{*this, group};
    // A script that throws still yields a successful protocol reply, with the error in
    // exceptionDetails, so both replies need this check.
    auto check = [](const Json& reply) {
        if (auto d = reply.find("exceptionDetails"); d != reply.end())
            throw EvaluationError("page.evaluate: " + exception_text(*d));
    };
    Json r = call("Runtime.evaluate",
                  {{"expression", expr},
                   {"awaitPromise", true},
                   {"returnByValue", false},
                   {"objectGroup", group}},
                  deadline);
    check(r);
    const Json obj = r["result"];
    const std::string type = obj.value("type", "undefined");
    // null also has type "object" but carries no objectId, so it takes the plain path below.
    if (type == "function" || (type == "object" && obj.contains("objectId"))) {
        Json args = Json::array();
        // With a null arg the function is called with no argument data and sees undefined, not
        // null.
        if (type == "function" && !arg.is_null()) args.push_back({{"value", arg}});
        // The handle becomes `this` in the declared function: a function is called through it, and
        // an object is returned as it is so that returnByValue turns it into JSON. A promise from
        // an async function is awaited here.
        r = call("Runtime.callFunctionOn",
                 {{"functionDeclaration", type == "function" ? "function (a) { return this(a); }"
                                                             : "function () { return this; }"},
                  {"objectId", obj["objectId"]},
                  {"arguments", args},
                  {"awaitPromise", true},
                  {"returnByValue", true}},
                 deadline);
        check(r);
        return remote_value(r["result"]);
    }
    // A plain value left nothing in the group: no release to send ahead of the next command.
    release.needed = obj.contains("objectId");
    // A symbol comes here with a handle but no value: the result is null and its group is still
    // released.
    return remote_value(obj);
}

// Runs inside whichever call or wait is pumping events, so an exception from a dialog listener
// surfaces from that call.
void PageState::on_event(const Json& event) {
    const std::string method = event.value("method", std::string());
    const Json& params = event.contains("params") ? event["params"] : Json::object();
    if (method == "Page.javascriptDialogOpening") {
        // A listener that uses the page pumps events, and another dialog may open meanwhile. It is
        // queued, not handled inside the running listener, and the loop of the outer call takes it
        // up next.
        if (dispatching_dialog) {
            deferred_dialogs.push_back(params);
            return;
        }
        std::exception_ptr error;
        // The new dialog goes to the front. If its listener causes a second one, that is appended
        // by the branch above and handled in the next turn of the loop.
        deferred_dialogs.push_front(params);
        while (!deferred_dialogs.empty()) {
            // Taken off the queue before it is handled, because handling may append to the same
            // queue.
            Json next = std::move(deferred_dialogs.front());
            deferred_dialogs.pop_front();
            try {
                handle_dialog(next);
            } catch (...) {
                // An error does not stop the loop, since an unanswered dialog would leave the page
                // blocked. The first error is kept and rethrown once the queue is empty.
                if (!error) error = std::current_exception();
            }
        }
        if (error) std::rethrow_exception(error);
        return;
    }
    if (method == "Page.lifecycleEvent") {
        if (params.value("name", "") == "load" && params.value("frameId", "") == main_frame_id) {
            // goto_url() searches this list for its loader id. It holds the latest 32: a 33rd
            // entry pushes out the oldest.
            loaded_loaders.push_back(params.value("loaderId", ""));
            if (loaded_loaders.size() > 32) loaded_loaders.pop_front();
            // Just a request: wait() does the fetching. None is made when a locator has already
            // fetched the handles.
            document_objects_wanted = document_object.empty();
        }
    } else if (method == "Page.frameNavigated") {
        const Json& frame = params["frame"];
        // A frame without a parent is the main one. Its id may change with the navigation, and the
        // load check above must then compare with the new one. An iframe's navigation leaves the
        // cached handles alone.
        if (!frame.contains("parentId")) {
            main_frame_id = frame.value("id", main_frame_id);
            forget_document();
        }
        // Done for iframes too, so the context learns the origins of embedded frames as well.
        context->add_origin(frame.value("securityOrigin", ""));
    }
    if (method.starts_with("Network.")) request_watch.on_event(method, params);
    // Dialog events returned earlier and do not reach this handler.
    if (extra_event_handler) extra_event_handler(event);
}

// Offers one dialog to the listeners and answers it by default if none did.
void PageState::handle_dialog(const Json& params) {
    auto st = std::make_shared<DialogState>();
    // Weak, so that a dialog state which outlives this call does not keep the page alive.
    st->page = weak_from_this();
    st->type = params.value("type", "alert");
    st->message = params.value("message", "");
    st->default_prompt = params.value("defaultPrompt", "");
    Dialog dialog(st);
    // The loop below runs on a copy because a listener may add others, which could reallocate the
    // list. One added now first hears the next dialog. The one-time listeners leave the list
    // before they run, so each hears a single dialog even if it throws.
    const std::vector<Listener> current = listeners;
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [](const Listener& l) { return l.once; }),
                    listeners.end());
    std::exception_ptr error;
    // While this is set, on_event() queues further dialogs. The loop below catches every
    // exception, so the flag is sure to be cleared after it.
    dispatching_dialog = true;
    for (const auto& l : current) {
        try {
            l.fn(dialog);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    dispatching_dialog = false;
    // The page's scripts stand still until the dialog is answered. Accepting beforeunload lets the
    // page be left, where dismissing it would cancel the navigation. A failure to answer is not
    // reported.
    if (!st->handled) {
        try {
            if (st->type == "beforeunload")
                dialog.accept();
            else
                dialog.dismiss();
        } catch (...) {
        }
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace detail

// A negative limit becomes 0.
void Page::set_default_timeout(int ms) { s_->default_timeout_ms = std::max(0, ms); }

int Page::default_timeout() const { return s_->default_timeout_ms; }

void Page::goto_url(const std::string& url) {
    s_->goto_url(url, s_->default_timeout_ms);
    s_->slow_mo();
}

// Asks the page each time, so changes made by the page's own scripts through history or the hash
// show too.
std::string Page::url() const {
    const auto v =
        s_->evaluate("location.href", nullptr, detail::deadline_in(s_->default_timeout_ms));
    return v.is_string() ? v.get<std::string>() : std::string();
}

void Page::on_dialog(std::function<void(Dialog&)> listener) {
    s_->listeners.push_back({s_->next_listener_id++, std::move(listener), false});
}

// The flag removes the listener at the next dialog, whether or not it answers that dialog.
void Page::once_dialog(std::function<void(Dialog&)> listener) {
    s_->listeners.push_back({s_->next_listener_id++, std::move(listener), true});
}

// Sends nothing to the browser: the locator records one step, and the step is resolved at use.
// JSON quoting keeps the description readable when the selector holds quotes.
Locator Page::locator(const std::string& selector) const {
    return Locator(s_, {{detail::LocatorStep::Kind::selector, selector, std::nullopt, 0}},
                   "locator(" + nlohmann::json(selector).dump() + ")");
}

// The description comes out as get_by_role("button", name="Start Work"), without the name part
// when none is given. An absent name stays apart from an empty one in the step.
Locator Page::get_by_role(const std::string& role, const std::optional<std::string>& name) const {
    std::string d = "get_by_role(" + nlohmann::json(role).dump();
    if (name) d += ", name=" + nlohmann::json(*name).dump();
    return Locator(s_, {{detail::LocatorStep::Kind::role, role, name, 0}}, d + ")");
}

// The timeout is rethrown so that its message names this operation and the limit; other errors
// pass unchanged.
nlohmann::ordered_json Page::evaluate(const std::string& script,
                                      const nlohmann::ordered_json& arg) {
    try {
        return s_->evaluate(script, arg, detail::deadline_in(s_->default_timeout_ms));
    } catch (const TimeoutError&) {
        throw TimeoutError("page.evaluate: Timeout " + std::to_string(s_->default_timeout_ms) +
                           "ms exceeded");
    }
}

void Page::wait_for_timeout(int ms) { s_->wait(ms); }

// Network.enable is sent once per page, and the flag is set after the call succeeded, so a failed
// attempt is made again next time. Later calls just restart the record.
void Page::watch_requests() {
    if (!s_->network_enabled) {
        s_->call("Network.enable", detail::Json::object());
        s_->network_enabled = true;
    }
    s_->request_watch.restart();
}

// Ends the record but leaves the Network domain enabled, so watch_requests() can resume without
// another command.
void Page::stop_watching_requests() { s_->request_watch.stop(); }

const std::vector<SentRequest>& Page::watched_requests() const {
    return s_->request_watch.requests();
}

bool Page::wait_for_timeout_unless(int ms, const std::function<bool()>& done) {
    return s_->wait_until(ms, done);
}

void Page::mouse_wheel(double dx, double dy) {
    s_->call("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                          {"x", s_->mouse_x},
                                          {"y", s_->mouse_y},
                                          {"deltaX", dx},
                                          {"deltaY", dy},
                                          {"pointerType", "mouse"}});
    s_->slow_mo();
}

void Page::keyboard_press(const std::string& key) {
    const auto k = detail::key_definition(key);
    // A key that produces text goes out as keyDown with that text, which makes the browser enter
    // it; one without text is a rawKeyDown. No modifiers are sent, so text and unmodifiedText are
    // the same.
    detail::Json down = {{"type", k.text.empty() ? "rawKeyDown" : "keyDown"},
                         {"key", k.key},
                         {"code", k.code},
                         {"windowsVirtualKeyCode", k.key_code},
                         {"nativeVirtualKeyCode", k.key_code}};
    if (!k.text.empty()) {
        down["text"] = k.text;
        down["unmodifiedText"] = k.text;
    }
    s_->call("Input.dispatchKeyEvent", down);
    // The release carries no text, since the press has already entered it.
    s_->call("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                        {"key", k.key},
                                        {"code", k.code},
                                        {"windowsVirtualKeyCode", k.key_code},
                                        {"nativeVirtualKeyCode", k.key_code}});
    s_->slow_mo();
}

}  // namespace tavno::cdp
