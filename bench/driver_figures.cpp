// Our browser driver against the reference engine: the same plan, the same browser and flags,
// the same pages, in alternating runs.

#include "driver_figures.hpp"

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

constexpr int kCards = 2000;
constexpr int kEvaluates = 50;
// Serials BN000001 … BN002000: the ones ending in 07, one card in a hundred.
constexpr const char* kSerialPattern = "BN\\d{4}07";
constexpr int kMatchingCards = kCards / 100;

void write_json(const std::filesystem::path& file, const json& value) {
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

json plan_for(const testing::PortalSite& site, const PageServer& pages,
              const std::filesystem::path& storage_state) {
    json fills = json::array();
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
        {"expected_matches", kMatchingCards},
        {"evaluates", kEvaluates},
    };
}

struct Samples {
    std::vector<double> launch, form, list, evaluate, sequence, peak_mib;

    void add(const std::string& output) {
        const json figures = json::parse(output);
        launch.push_back(figures["launch_ms"]);
        form.push_back(figures["form_ms"]);
        list.push_back(figures["list_ms"]);
        evaluate.push_back(figures["evaluate_ms"]);
        sequence.push_back(figures["sequence_ms"]);
        peak_mib.push_back(figures["peak_kib"].get<double>() / 1024);
    }
};

}  // namespace

void add_driver_figures(ResultsTable& table, const BenchSetup& setup) {
    testing::PortalSite site;
    site.set_list({.page_size = 0});
    for (int i = 1; i <= kCards; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "BN%06d", i);
        site.add_call({.serial = serial});
    }
    site.start();
    PageServer pages(setup.sources / "pages");

    const auto storage_state = setup.scratch / "signed_in_state.json";
    const auto plan = setup.scratch / "driver_plan.json";
    const auto launch_command = setup.scratch / "launch_command.json";
    write_json(storage_state, signed_in_storage_state(site));
    write_json(plan, plan_for(site, pages, storage_state));
    std::ofstream(launch_command)
        << run_child({setup.program("tavno_driver_bench"), "flags"}).output;

    Samples ours, reference;
    for (int run = 0; run < kRuns; ++run) {
        std::fprintf(stderr, "driver: run %d of %d\n", run + 1, kRuns);
        ours.add(run_child({setup.program("tavno_driver_bench"), "run", plan.string()}).output);
        reference.add(run_child({"node", (setup.sources / "reference_driver.mjs").string(),
                                 plan.string(), launch_command.string()})
                          .output);
    }

    table.section("Browser driver against the reference engine (playwright-core, same Chromium)");
    table.add("launch to first page ready", Unit::milliseconds, ours.launch, reference.launch,
              Goal{0.8});
    table.add("20 fills, 3 selects by label, 10 role clicks, 2 alert clicks", Unit::milliseconds,
              ours.form, reference.form, Goal{0.6});
    table.add("2,000 dl cards: count matches, read 20 texts, last Start Work", Unit::milliseconds,
              ours.list, reference.list);
    table.add("50 small evaluates", Unit::milliseconds, ours.evaluate, reference.evaluate);
    table.add("whole sequence, first command after launch to last reply", Unit::milliseconds,
              ours.sequence, reference.sequence, Goal{0.6});
    table.add("peak memory of the driving process (VmHWM)", Unit::mebibytes, ours.peak_mib,
              reference.peak_mib);
}

}  // namespace tavno::bench
