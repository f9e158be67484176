#include "portal/page_evidence.hpp"

#include "browser/cdp.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

// A page that does not answer within this is not going to help anyone; the run has rows waiting.
constexpr int kPictureMs = 5000;
constexpr int kHtmlMs = 2000;

}  // namespace

std::optional<std::filesystem::path> keep_page_evidence(const StepContext& ctx,
                                                        RunObserver& observer, const RunRow& row) {
    const std::string& log_prefix = row.log_prefix;
    std::optional<std::filesystem::path> picture;
    if (const auto failure = probe::failure_of([&] { picture = observer.evidence_path(row); })) {
        ctx.log(log_prefix + "화면 저장 실패: " + *failure);
        return std::nullopt;
    }
    if (!picture) return std::nullopt;
    std::filesystem::path html = *picture;
    html.replace_extension(".html");

    // Both files hold a customer's data: owner-only from the moment they exist.
    const auto picture_failure = probe::failure_of(
        [&] { cdp::write_private_file(*picture, ctx.page.screenshot_full_page(kPictureMs)); });
    if (picture_failure) ctx.log(log_prefix + "화면 저장 실패: " + *picture_failure);
    const auto html_failure =
        probe::failure_of([&] { cdp::write_private_file(html, ctx.page.content(kHtmlMs)); });
    if (html_failure) ctx.log(log_prefix + "페이지 HTML 저장 실패: " + *html_failure);
    if (picture_failure) return std::nullopt;
    return picture;
}

}  // namespace tavno
