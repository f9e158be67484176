// Our side of the driver benchmark: the scripted steps of a plan written by tavno_bench,
// timed from the first command after launch to the last reply. reference_driver.mjs performs
// the same plan with the reference engine.
//
//   tavno_driver_bench flags        the browser executable and arguments our launch uses
//   tavno_driver_bench run PLAN     one timed run; prints its figures as one JSON line
//   tavno_driver_bench launch PLAN  the launch of a run alone, for more samples of it

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "peak_memory.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

tavno::cdp::LaunchOptions headless() {
    tavno::cdp::LaunchOptions options;
    options.headless = true;
    return options;
}

// What the reference must be started with to run the very same browser the very same way.
int print_launch_command() {
    auto driver = tavno::cdp::Driver::start();
    auto browser = driver->launch(headless());
    const std::string proc = "/proc/" + std::to_string(browser->process_id());
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    json args = json::array();
    std::string arg;
    std::getline(cmdline, arg, '\0');  // the executable as it was called
    while (std::getline(cmdline, arg, '\0')) args.push_back(arg);
    const json command = {{"executable", std::filesystem::read_symlink(proc + "/exe").string()},
                          {"args", args}};
    browser->close();
    std::cout << command.dump() << '\n';
    return 0;
}

void expect(bool holds, const std::string& what) {
    if (!holds) throw std::runtime_error("unexpected result: " + what);
}

int run_plan(const std::string& plan_file, bool launch_only) {
    const json plan = json::parse(std::ifstream(plan_file));
    json figures;

    const auto launch_start = Clock::now();
    auto driver = tavno::cdp::Driver::start();
    auto browser = driver->launch(headless());
    // Where a launch's time goes; the reference passes these points in another order, so only
    // the whole launch is set against it.
    json& phases = figures["launch_phases_ms"];
    phases["browser"] = ms_since(launch_start);
    auto context =
        browser->new_context(std::filesystem::path(plan["storage_state"].get<std::string>()));
    phases["context"] = ms_since(launch_start);
    auto page = context->new_page();
    phases["page"] = ms_since(launch_start);
    page->goto_url(plan["form_url"].get<std::string>());
    figures["launch_ms"] = ms_since(launch_start);
    if (launch_only) {
        browser->close();
        std::cout << figures.dump() << '\n';
        return 0;
    }

    int alerts = 0;
    page->on_dialog([&alerts](tavno::cdp::Dialog& dialog) {
        ++alerts;
        dialog.accept();
    });

    const auto sequence_start = Clock::now();
    auto block_start = Clock::now();
    for (const auto& fill : plan["fills"])
        page->locator(fill["selector"].get<std::string>()).fill(fill["text"].get<std::string>());
    for (const auto& select : plan["selects"])
        page->locator(select["selector"].get<std::string>())
            .select_option_by_label(select["label"].get<std::string>());
    for (const auto& name : plan["buttons"])
        page->get_by_role("button", name.get<std::string>()).click();
    for (const auto& name : plan["alert_buttons"])
        page->get_by_role("button", name.get<std::string>()).click();
    figures["form_ms"] = ms_since(block_start);

    block_start = Clock::now();
    page->goto_url(plan["list_url"].get<std::string>());
    figures["list_load_ms"] = ms_since(block_start);
    block_start = Clock::now();
    const auto matches =
        page->locator("dl").filter_has_text(plan["serial_pattern"].get<std::string>());
    const int count = matches.count();
    std::string texts;
    for (int i = 0; i < count; ++i) texts += matches.nth(i).inner_text(30000);
    const int start_work =
        page->locator("dl").nth(-1).get_by_role("link", std::string("Start Work")).count();
    figures["list_ms"] = ms_since(block_start);

    block_start = Clock::now();
    int sum = 0;
    for (int i = 0, n = plan["evaluates"].get<int>(); i < n; ++i)
        sum += page->evaluate("(n) => n + 1", i).get<int>();
    figures["evaluate_ms"] = ms_since(block_start);
    figures["sequence_ms"] = ms_since(sequence_start);
    figures["peak_kib"] = tavno::bench::own_peak_kib();

    expect(alerts == static_cast<int>(plan["alert_buttons"].size()), "alerts accepted");
    expect(count == plan["expected_matches"].get<int>(), "matching cards");
    expect(texts.find("Start Work") != std::string::npos, "card texts");
    expect(start_work == 1, "the last card's Start Work");
    const int evaluates = plan["evaluates"].get<int>();
    expect(sum == evaluates * (evaluates + 1) / 2, "evaluate results");
    browser->close();
    std::cout << figures.dump() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "flags") return print_launch_command();
        if ((mode == "run" || mode == "launch") && argc == 3)
            return run_plan(argv[2], mode == "launch");
        std::fprintf(stderr, "usage: %s flags | run PLAN | launch PLAN\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
