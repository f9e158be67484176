// What a page looked like: a picture of all of it and its HTML, kept when something went wrong.

#include "browser/base64.hpp"
#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/page.hpp"

#include <algorithm>
#include <cmath>

namespace tavno::cdp {

namespace {

// The page's full size in CSS pixels; the window's size where the page reports none.
std::pair<double, double> content_size(detail::PageState& page,
                                       detail::Clock::time_point deadline) {
    // Spends part of the caller's deadline, which the capture after it shares.
    const detail::Json metrics =
        page.call("Page.getLayoutMetrics", detail::Json::object(), deadline);
    // Prefers the size in CSS pixels, the unit the clip is given in, and falls back to contentSize
    // when the reply lacks it.
    const detail::Json& size =
        metrics.contains("cssContentSize") ? metrics["cssContentSize"] : metrics["contentSize"];
    const detail::Json& view = metrics["cssLayoutViewport"];
    // The larger of content and window wins, so a page 600 pixels high in a window of 900 is
    // captured at 900, with the empty space below it.
    const double width = std::max(size.value("width", 0.0), view.value("clientWidth", 0.0));
    const double height = std::max(size.value("height", 0.0), view.value("clientHeight", 0.0));
    // Rounded up so that a fraction at the edge is not cut off: 1000.2 becomes 1001.
    return {std::ceil(width), std::ceil(height)};
}

}  // namespace

// Measures the page, then captures a clip of that size; both steps share one deadline.
std::string Page::screenshot_full_page(std::optional<int> timeout_ms) {
    const int ms = timeout_ms.value_or(s_->default_timeout_ms);
    const auto deadline = detail::deadline_in(ms);
    try {
        const auto [width, height] = content_size(*s_, deadline);
        // The clip starts at the page's origin whatever the scroll position. The limits keep it
        // from being empty or huge: a height of 0 becomes 1, and 20000 becomes 16384.
        const detail::Json clip = {{"x", 0},
                                   {"y", 0},
                                   {"width", std::clamp(width, 1.0, double{kMaxCaptureWidth})},
                                   {"height", std::clamp(height, 1.0, double{kMaxCaptureHeight})},
                                   {"scale", 1}};
        const detail::Json shot = s_->call(
            "Page.captureScreenshot",
            {{"format", "png"}, {"clip", clip}, {"captureBeyondViewport", true}}, deadline);
        // The protocol delivers the PNG as base64 text; the caller gets the raw bytes.
        return detail::decode_base64(shot.at("data").get<std::string>());
    } catch (const TimeoutError&) {
        throw TimeoutError("page.screenshot: Timeout " + std::to_string(ms) + "ms exceeded");
    }
}

std::string Page::content(std::optional<int> timeout_ms) {
    const int ms = timeout_ms.value_or(s_->default_timeout_ms);
    // outerHTML of the root leaves out the doctype, so that is serialized separately and put on a
    // line before it. A document without one starts directly with its root element.
    // PageState::evaluate() sees that this text is a function and calls it.
    static const char* const document_html = R"JS(() => {
        const doctype = document.doctype ? new XMLSerializer().serializeToString(document.doctype) : "";
        const root = document.documentElement ? document.documentElement.outerHTML : "";
        return doctype ? doctype + "\n" + root : root;
    })JS";
    try {
        const auto html = s_->evaluate(document_html, nullptr, detail::deadline_in(ms));
        return html.is_string() ? html.get<std::string>() : std::string();
    } catch (const TimeoutError&) {
        throw TimeoutError("page.content: Timeout " + std::to_string(ms) + "ms exceeded");
    }
}

}  // namespace tavno::cdp
