#pragma once
// A stand-in for the service portal, served on 127.0.0.1, that records what it receives.
//
// Set it up, start it, point the program (or a browser) at it, then read what it received:
//
//     tavno::testing::PortalSite site;
//     site.set_list({.page_size = 3, .loading = ListLoading::more_button});
//     site.add_call({.serial = "AB12CD34", .card = CardKind::li});
//     site.start();                  // a free port; start(8080) for a fixed one
//     ... config.login_url = site.login_url(); config.call_list_url = site.call_list_url(); ...
//     CallRecord record = site.call("AB12CD34");
//     EXPECT_TRUE(record.completed);
//
// API (every member may be called from any thread; set-up may change while it serves):
//   PortalSite(std::filesystem::path site_dir = default_site_dir())
//   void start(unsigned short port = 0)    once; binds 127.0.0.1 only; throws std::runtime_error
//   void stop()                            also done by the destructor; ends the resetting
//                                          listener too (save_fails_once)
//   std::string base_url() const           "http://127.0.0.1:<port>"
//   std::string login_url() const          base + "/app/login.php?prev=%2Fapp%2F"
//   std::string call_list_url() const      base + "/app/call_list_my.php"
//   void set_list(ListSetup)               paging of "My Call List"
//   std::size_t add_call(CallSetup)        returns the call's number (1, 2, ...)
//   std::vector<CallRecord> calls() const  every call in the order added
//   CallRecord call(std::string_view serial) const   first call with that serial; throws if none
//   std::vector<LoginRecord> logins() const          every login form received, in order
//   void set_activity_listener(std::function<void(const std::string&)>)
//                                          one Korean line per login, save and completion
//                                          (never a password), called on a server thread
//   void expire_sessions_after(std::size_t completions)
//                                          every session ends once this many completions have
//                                          been received in all (0: never); its pages then go
//                                          to the login page until the next login
//   void plan_outage(Outage)               the whole site answers an error status for a while
//   int repeated_completions() const       completions asked for calls already completed, in all
//
// The portal it plays (all pages but the login page need the session cookie a login sets):
//   /app/login.php          GET: the form (input[name="id"], input[name="passwd"]);
//                           POST: any id and password are accepted and recorded, a session
//                           cookie is set and the browser goes on to `prev` (local paths only)
//   /app/                   goes on to My Call List
//   /app/call_list.php      "Call List": every call with its state
//   /app/call_list_my.php   "My Call List": the open calls as cards, paged by ListSetup
//   /app/work_report.php?no=N   the work report form of call N, varied by its CallSetup; for a
//                           call already handled (AlreadyHandled::page), a page that says so
// Every portal page carries the menu links "Call List" and "My Call List", in that order.
// The form: inputs by name, three selects, the button "자동계산", file inputs #file1-#file3,
// textarea[name="handle"], div.sign_box with button.btn_text "Text 입력" that shows
// textarea[name='cus_iden'], and div.tail_btn with #btn_submit (a save: the alert save_alert,
// "저장되었습니다.") and #btn_close (the confirm "작업을 완료 처리하시겠습니까?", then the alert
// complete_alert, "완료 처리되었습니다.", and back to My Call List). A request that fails shows
// on the page, never as an alert, unless the call asks for the page's error box.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavno::testing {

// The element that holds one call on "My Call List".
enum class CardKind { dl, tr, li, article };
enum class StartWorkControl { link, button };
// `parent`: the control sits beside the card, inside the element that wraps the card.
enum class StartWorkPlace { card, parent };
// How the first save of a call fails before later ones are taken: answered 503, or its
// connection reset before any answer.
enum class PassingFault { none, status_503, reset };
// Where the portal says that a call was handled already: in an alert on "Start Work", or on a
// page of its own at the form's address.
enum class AlreadyHandled { none, box, page };

struct CallSetup {
    std::string serial{};
    std::string customer = "한빛상사";
    std::string model = "C-2640";
    // Shown in the card after the rest, e.g. "접수번호 20240312001" to add a second token.
    std::string extra_text{};
    CardKind card = CardKind::dl;
    StartWorkControl start_work = StartWorkControl::link;
    StartWorkPlace start_work_place = StartWorkPlace::card;

    // Variants of the work report form.
    // The three selects label their options "01. 서비스" etc.: only the option values match.
    bool option_values_only = false;
    // Present in the page but not displayed: only a script can click it.
    bool save_button_hidden = false;
    bool complete_button_hidden = false;
    // Only the first N saves answer with an alert; unset: every save does.
    std::optional<int> save_dialogs{};
    // false: the completion asks nothing and says nothing, though the call is completed.
    bool complete_dialogs = true;
    // The completion is answered as usual, but the call stays open on "My Call List".
    bool complete_leaves_open = false;
    // The save never answers: the page waits for it with its script blocked, as the page of a
    // portal that hangs does. The request is let go only when the site stops.
    bool save_hangs = false;
    // An option value the form's selects lack, e.g. "설치": selecting it finds nothing.
    std::string missing_option{};
    // Every save of the call is answered with this status and no alert, as by a portal that
    // fails behind a working page.
    int save_status = 200;
    // Every completion of the call is answered with this status and the call stays open.
    int complete_status = 200;
    // The completion is received and never answered; the page stays usable and the call open.
    bool complete_hangs = false;
    // As complete_hangs, but the portal closed the call before it stopped answering.
    bool complete_hangs_after_closing = false;
    // A save or completion refused is told in the page's own box, in the portal's words
    // ("저장 중 오류가 발생했습니다. 잠시 후 다시 시도해 주세요."), as many portals do.
    bool error_box = false;
    // After the completion's question, the page's script keeps the page busy this long while the
    // request goes out, and the button takes a second press meanwhile; 0: not busy.
    int complete_busy_ms = 0;
    // A layer lies over the button bar: its buttons show, but a click at their centre lands on
    // the layer and a script's click goes through it.
    bool buttons_covered = false;
    // A notice ("공지사항", with a "닫기" button) lies over the whole form page whenever it opens.
    bool notice_layer = false;
    // A layer lies over the whole form page with no control to close it; Escape leaves it too.
    bool stuck_layer = false;
    // The form's page is answered this long after it was asked for, on the call's first open only.
    int form_delay_ms = 0;
    // Every save of the call is answered 200 with the page's alert in these words, e.g.
    // "필수 입력 항목(도착 시간)이 누락되었습니다.", and nothing of it is stored; empty: off.
    std::string save_refusal_words{};
    // The alerts of a stored save and of a completion done; a portal may say success in words a
    // program does not know, e.g. "접수 내용이 반영되었습니다".
    std::string save_alert = "저장되었습니다.";
    std::string complete_alert = "완료 처리되었습니다.";
    // The call's first save request fails, later ones are answered as usual. `status_503`: it is
    // answered 503 (in the page's box with error_box). `reset`: the page sends it to a listener
    // of the site's own that resets the connection once it has read the request, so the browser
    // sees a transport failure with no HTTP status (net::ERR_CONNECTION_RESET).
    PassingFault save_fails_once = PassingFault::none;
    // A field's name, e.g. "c_meter": earlier in the page than the form and outside it, a block
    // "지난 검침" that is in the page but not displayed holds an input of that name with the old
    // reading "12000", as portals keep the previous one. The form submits its own input alone.
    std::string shadow_input{};
    // The form's input `renamed_field` (e.g. "arr_time") is named `renamed_to` (e.g. "arr_tm")
    // instead, and the page's script fills it with "03:26" when it loads.
    std::string renamed_field{};
    std::string renamed_to{};
    // `box`: the card's "Start Work" raises the alert "이미 처리된 접수입니다" and the list stays.
    // `page`: the form's address answers a page that says "이미 처리된 접수입니다" in
    // p.message, with no form. The call stays on "My Call List" either way.
    AlreadyHandled already_handled = AlreadyHandled::none;
};

// A stretch of time in which every request, pages and data alike, is answered with `status`
// and a short error page, as by a portal being restarted.
struct Outage {
    // It begins with the first request after this many completions in all.
    std::size_t after_completions = 0;
    std::chrono::milliseconds length{};
    int status = 503;
};

enum class ListLoading { more_button, scroll };

struct ListSetup {
    // Cards per load; 0 shows every open call at once.
    std::size_t page_size = 0;
    // The next page comes with the "더보기" button, or on scrolling (or turning the wheel)
    // at the end of the page.
    ListLoading loading = ListLoading::more_button;
};

struct ReceivedFile {
    std::string name{};
    std::size_t size = 0;
};

struct CallRecord {
    std::string serial{};
    // How often its work report address was served: the form, or the page of a call handled.
    int form_opens = 0;
    // Save requests received: refused, failed and reset ones too.
    int saves = 0;
    // The saves the portal stored; the rest it refused, failed, reset or never answered.
    int saves_stored = 0;
    int completions = 0;     // completion requests received
    bool completed = false;  // a completed call leaves "My Call List"
    // Completion requests that came for the call once it was completed: work done twice.
    int repeated_completions = 0;
    // The text signature of the latest save: the form's cus_iden; empty before any save.
    std::string confirmer{};
    // Every field of the latest submission (save or completion), by name, as received; a save
    // whose connection was reset counts in `saves` alone.
    std::map<std::string, std::string> fields{};
    // The files of that submission by input name (file1..file3); empty inputs left out.
    std::map<std::string, ReceivedFile> files{};
};

struct LoginRecord {
    std::string id{};
    std::string password{};
};

std::filesystem::path default_site_dir();

class PortalSite {
  public:
    explicit PortalSite(std::filesystem::path site_dir = default_site_dir());
    ~PortalSite();
    PortalSite(const PortalSite&) = delete;
    PortalSite& operator=(const PortalSite&) = delete;

    void start(unsigned short port = 0);
    void stop();

    std::string base_url() const;
    std::string login_url() const;
    std::string call_list_url() const;

    void set_list(ListSetup list);
    std::size_t add_call(CallSetup call);

    std::vector<CallRecord> calls() const;
    CallRecord call(std::string_view serial) const;
    std::vector<LoginRecord> logins() const;

    void set_activity_listener(std::function<void(const std::string&)> listener);
    void expire_sessions_after(std::size_t completions);
    void plan_outage(Outage outage);
    int repeated_completions() const;

  private:
    struct Server;
    std::unique_ptr<Server> server_;
};

}  // namespace tavno::testing
