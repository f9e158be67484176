// Our browser driver against the reference engine: the same plan, the same browser and flags,
// the same pages, in alternating runs.

#include "driver_figures.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "page_server.hpp"
#include "portal_site.hpp"

namespace tavno::bench {

namespace {

using nlohmann::json;

// The row labels in add_driver_figures spell out 2,000 cards and 20 texts (2000 / 100), so a
// change here needs them changed too.
constexpr int kCards = 2000;
// The fewest cards the search below still finds one in.
constexpr int kSmokeCards = 100;
// Also written out in a row label. The driver checks the sum of the replies against it: 50 * 51 /
// 2 = 1275.
constexpr int kEvaluates = 50;
// Serials BN000001 … BN002000: the ones ending in 07, one card in a hundred.
constexpr const char* kSerialPattern = "BN\\d{4}07";
// A launch varies by a quarter from one run to the next and a whole run by a tenth, on an idle
// machine: five runs leave the medians to chance. Launches alone are cheap, so the launch figure
// takes those of the whole runs and more.
constexpr int kWholeRuns = 9;
// Added to the whole runs, which time a launch as well: 9 + 12 = 21 launch samples per side.
constexpr int kLaunchOnlyRuns = 12;

void write_json(const std::filesystem::path& file, const json& value) {
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // child process opens it.
    std::ofstream(file) << value.dump(2);
}

// The portal's session cookie, got the way a browser gets it, as a storage-state file that
// both drivers open their context from.
json signed_in_storage_state(const testing::PortalSite& site) {
    httplib::Client client(site.base_url());
    const auto reply = client.Post("/app/login.php", "id=bench&passwd=bench&prev=%2Fapp%2F",
                                   "application/x-www-form-urlencoded");
    if (!reply || !reply->has_header("Set-Cookie"))
        throw std::runtime_error("the portal gave no session cookie");
    const std::string cookie = reply->get_header_value("Set-Cookie");
    // Keeps what stands before the first semicolon, or the whole header if there is none:
    // "SID=abc; Path=/" leaves "SID=abc", split below at position 3 into the name SID and the
    // value abc. The attributes the portal sent are not carried over; fixed ones are written
    // instead, with expires -1 marking a session cookie.
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const auto equals = pair.find('=');
    return {{"cookies", json::array({{{"name", pair.substr(0, equals)},
                                      {"value", pair.substr(equals + 1)},
                                      {"domain", "127.0.0.1"},
                                      {"path", "/"},
                                      {"expires", -1},
                                      {"httpOnly", true},
                                      {"secure", false},
                                      {"sameSite", "Lax"}}})},
            {"origins", json::array()}};
}

// How long the test portal itself takes to answer the list page's request as the browser makes
// it (compression included), without a browser: that part of loading the page is neither
// driver's.
double portal_answer_ms(const testing::PortalSite& site, const json& storage_state) {
    const json& cookie = storage_state["cookies"][0];
    // The client takes a path, not a full URL. Cutting by length relies on the list URL beginning
    // with the base URL.
    const std::string path = site.call_list_url().substr(site.base_url().size());
    httplib::Client client(site.base_url());
    // The client connects when the request is made, so the time covers opening the connection as
    // well as receiving the whole body.
    const auto start = std::chrono::steady_clock::now();
    const auto reply = client.Get(path, {{"Cookie", cookie["name"].get<std::string>() + "=" +
                                                        cookie["value"].get<std::string>()},
                                         {"Accept-Encoding", "gzip, deflate, br, zstd"}});
    if (!reply || reply->status != 200) throw std::runtime_error("the portal gave no call list");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Builds the steps both drivers perform. They look the values up by key, so a key renamed here
// must be renamed in driver_workload.cpp and in the reference script. expected_matches is cards /
// 100, which fits the serial pattern when cards is a multiple of 100: 2000 cards give 07, 107 …
// 1907, that is 20, and 100 cards give one. With 250 cards three serials would match but 2 be
// expected, and our driver would fail its check.
json plan_for(const testing::PortalSite& site, const PageServer& pages,
              const std::filesystem::path& storage_state, int cards) {
    json fills = json::array();
    // Yields the field names f01 to f20, each filled with a text of its own, Korean and Latin
    // mixed.
    for (int i = 1; i <= 20; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "f%02d", i);
        fills.push_back({{"selector", std::string("input[name=\"") + name + "\"]"},
                         {"text", "값 " + std::to_string(i) + " 입력 TAV" + std::to_string(i)}});
    }
    return {
        {"storage_state", storage_state.string()},
        {"form_url", pages.url_of("form.html")},
        {"list_url", site.call_list_url()},
        {"fills", fills},
        {"selects",
         json::array({{{"selector", "select[name=\"act_cat\"]"}, {"label", "기타"}},
                      {{"selector", "select[name=\"vis_cat\"]"}, {"label", "비서비스"}},
                      {{"selector", "select[name=\"vis_obj\"]"}, {"label", "미터확인"}}})},
        {"buttons", json::array({"저장", "계산", "초기화", "조회", "추가", "삭제", "복사", "이동",
                                 "정렬", "검증"})},
        {"alert_buttons", json::array({"알림 하나", "알림 둘"})},
        {"serial_pattern", kSerialPattern},
        {"expected_matches", cards / 100},
        {"evaluates", kEvaluates},
    };
}

// The figures of one side, one value per run in each list. The lists differ in length: a launch
// alone adds to the launch lists and nothing else, and the phase lists grow only from output that
// reports phases.
struct Samples {
    std::vector<double> launch, browser_start, context_and_page, first_load, form, list_load, list,
        evaluate, sequence, sequence_less_load, peak_mib;

    void add(const std::string& output) {
        const json figures = json::parse(output);
        launch.push_back(figures["launch_ms"]);
        // The phases are all counted from the start of the launch, so each part is a difference:
        // browser at 300 ms, page at 380 and launch done at 450 give 300, 80 and 70.
        if (const auto phases = figures.find("launch_phases_ms"); phases != figures.end()) {
            browser_start.push_back((*phases)["browser"]);
            context_and_page.push_back((*phases)["page"].get<double>() -
                                       (*phases)["browser"].get<double>());
            first_load.push_back(figures["launch_ms"].get<double>() -
                                 (*phases)["page"].get<double>());
        }
        // Must come before the reads below: looking up an absent key in a const json is undefined.
        if (!figures.contains("sequence_ms")) return;  // a launch alone
        form.push_back(figures["form_ms"]);
        list_load.push_back(figures["list_load_ms"]);
        list.push_back(figures["list_ms"]);
        evaluate.push_back(figures["evaluate_ms"]);
        sequence.push_back(figures["sequence_ms"]);
        // Subtracted run by run, because the difference of two medians need not be the median of
        // the differences.
        sequence_less_load.push_back(figures["sequence_ms"].get<double>() -
                                     figures["list_load_ms"].get<double>());
        peak_mib.push_back(figures["peak_kib"].get<double>() / 1024);
    }
};

}  // namespace

void add_driver_figures(ResultsTable& table, const BenchSetup& setup) {
    const int cards = setup.size(kCards, kSmokeCards);
    const int whole_runs = setup.size(kWholeRuns, 1);
    const int launch_only_runs = setup.size(kLaunchOnlyRuns, 1);
    testing::PortalSite site;
    // The driver counts its matches on one loaded page, so expected_matches holds only if that
    // page lists all the cards.
    site.set_list({.page_size = 0});
    for (int i = 1; i <= cards; ++i) {
        char serial[16];
        // Six digits with leading zeros are what the serial pattern relies on: 107 becomes
        // BN000107, matched as BN, 0001, 07.
        std::snprintf(serial, sizeof serial, "BN%06d", i);
        site.add_call({.serial = serial});
    }
    site.start();
    PageServer pages(setup.sources / "pages");

    const auto storage_state = setup.scratch / "signed_in_state.json";
    const auto plan = setup.scratch / "driver_plan.json";
    const auto launch_command = setup.scratch / "launch_command.json";
    // The sign-in is a real request, so the portal has to be started first. One session serves
    // both drivers and the browserless requests of portal_answer_ms.
    const json signed_in = signed_in_storage_state(site);
    write_json(storage_state, signed_in);
    write_json(plan, plan_for(site, pages, storage_state, cards));
    // Our driver launches a browser once to read its actual command line; the reference is handed
    // this file to start the same one.
    std::ofstream(launch_command)
        << run_child({setup.program("tavno_driver_bench"), "flags"}).output;

    Samples ours, reference;
    // Which side goes first changes from one pair of runs to the next, so that neither always
    // runs on the caches (or the load) that the other left behind.
    const auto run_pair = [&](int pair, const std::string& mode) {
        const auto run_ours = [&] {
            ours.add(run_child({setup.program("tavno_driver_bench"), mode, plan.string()}).output);
        };
        // In a smoke run the reference lists stay empty, which is harmless as bench_main.cpp then
        // prints no table. The reference script takes its mode last and only for a launch alone,
        // while our program takes it first.
        const auto run_reference = [&] {
            if (setup.smoke) return;
            std::vector<std::string> command = {"node",
                                                (setup.sources / "reference_driver.mjs").string(),
                                                plan.string(), launch_command.string()};
            if (mode == "launch") command.push_back("launch");
            reference.add(run_child(command).output);
        };
        // Over the nine whole runs ours goes first in five pairs and the reference in four.
        if (pair % 2 == 0) {
            run_ours();
            run_reference();
        } else {
            run_reference();
            run_ours();
        }
    };
    std::vector<double> portal_answer;
    for (int run = 0; run < whole_runs; ++run) {
        std::fprintf(stderr, "driver: run %d of %d\n", run + 1, whole_runs);
        run_pair(run, "run");
        // Sampled after each pair rather than in one batch, so that these answers are spread over
        // the same stretch of time as the page loads they are set beside.
        portal_answer.push_back(portal_answer_ms(site, signed_in));
    }
    for (int run = 0; run < launch_only_runs; ++run) {
        std::fprintf(stderr, "driver: launch alone %d of %d\n", run + 1, launch_only_runs);
        run_pair(run, "launch");
    }

    table.section("Browser driver against the reference engine (playwright-core, same Chromium; " +
                  std::to_string(whole_runs) + " runs, launch " +
                  std::to_string(whole_runs + launch_only_runs) + ")");
    table.add("launch to first page ready", Unit::milliseconds, ours.launch, reference.launch,
              Goal{0.8});
    // The three parts have no reference column. Each is a median of its own, so they need not add
    // up exactly to our launch figure above.
    table.add("  ours: browser started and answering", Unit::milliseconds, ours.browser_start);
    table.add("  ours: context, cookies and page (at once)", Unit::milliseconds,
              ours.context_and_page);
    table.add("  ours: first page loaded", Unit::milliseconds, ours.first_load);
    table.add("20 fills, 3 selects by label, 10 role clicks, 2 alert clicks", Unit::milliseconds,
              ours.form, reference.form, Goal{0.6});
    table.add("2,000 dl cards: count matches, read 20 texts, last Start Work", Unit::milliseconds,
              ours.list, reference.list);
    table.add("50 small evaluates", Unit::milliseconds, ours.evaluate, reference.evaluate);
    table.add("loading the 2,000-card page (not the driver's work)", Unit::milliseconds,
              ours.list_load, reference.list_load);
    table.add("  of which the portal answering its request", Unit::milliseconds, portal_answer);
    table.add("whole sequence, first command after launch to last reply", Unit::milliseconds,
              ours.sequence, reference.sequence, Goal{0.6});
    table.add("whole sequence less loading the 2,000-card page", Unit::milliseconds,
              ours.sequence_less_load, reference.sequence_less_load);
    table.add("peak memory of the driving process (VmHWM)", Unit::mebibytes, ours.peak_mib,
              reference.peak_mib);
}

}  // namespace tavno::bench
