// The driver end to end: opens a page, fills a form, clicks a button that raises an alert,
// accepts it and prints the page's result. Leaves no browser process behind.
//
//   cdp_example [--headed]

#include "browser/cdp.hpp"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    namespace cdp = tavno::cdp;
    const bool headed = argc > 1 && std::strcmp(argv[1], "--headed") == 0;
    try {
        auto driver = cdp::Driver::start();
        auto browser =
            driver->launch({.headless = !headed, .slow_mo_ms = headed ? 300 : 0, .channel = {}});
        auto context = browser->new_context();
        auto page = context->new_page();
        page->set_default_timeout(10000);
        page->on_dialog([](cdp::Dialog& d) {
            std::cout << "dialog (" << d.type() << "): " << d.message() << "\n";
            d.accept();
        });
        page->goto_url(
            "data:text/html;charset=utf-8,"
            "<label>이름 <input name=who></label>"
            "<button onclick=\"alert('안녕하세요, ' + document.querySelector('[name=who]').value);"
            " document.body.dataset.result = 'greeted ' + "
            "document.querySelector('[name=who]').value\">인사</button>");
        page->locator("input[name=who]").fill("홍길동");
        page->get_by_role("button", "인사").click();
        std::cout << "result: "
                  << page->evaluate("() => document.body.dataset.result").get<std::string>()
                  << "\n";
        context->close();
        browser->close();
        driver->stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
