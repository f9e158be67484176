/*
 * Checks what is kept of a page as evidence: the full-page picture, the HTML and the file they can
 * be written to. The picture is judged by the size in its PNG header alone, so no image library is
 * needed. The file test looks at both the permissions and the bytes.
 */
#include "test_support.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace tavno::cdp::test {
namespace {

// Stays 0 by 0 when the data is too short to hold a header, which then fails the size checks.
struct PngSize {
    unsigned width = 0;
    unsigned height = 0;
};

// The signature, then the header chunk with the picture's size.
PngSize png_size(const std::string& png) {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    EXPECT_EQ(png.substr(0, 8), signature);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    if (png.size() < 24) return {};
    // Reads four bytes, highest first: 00 00 0B B8 gives 3000. The cast to unsigned char matters,
    // since a byte such as B8 could otherwise be sign-extended and spoil the higher bits.
    auto number = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png[i]);
        return value;
    };
    // After the 8-byte signature come the chunk's length at 8 and its type at 12, so the width
    // starts at 16 and the height at 20.
    return {number(16), number(20)};
}

TEST(PageCapture, PictureCoversTheWholePageAndHtmlShowsTheLiveDocument) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(R"HTML(<!doctype html><html lang="ko"><body style="margin:0">
<div style="height:3000px;width:300px;background:#c00">시리얼 AB12CD34</div>
<script>document.body.insertAdjacentHTML("beforeend", "<p id=added>나중에 붙임</p>");</script>
</body></html>)HTML"));

    const PngSize size = png_size(page.screenshot_full_page(5000));
    EXPECT_GE(size.height, 3000u);
    EXPECT_GT(size.width, 0u);

    const std::string html = page.content();
    // rfind with position 0 tests for a prefix only.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"ko\">", 0), 0u) << html.substr(0, 80);
    EXPECT_NE(html.find("시리얼 AB12CD34"), std::string::npos);
    EXPECT_NE(html.find("<p id=\"added\">나중에 붙임</p>"), std::string::npos);
}

// The 90000 px page is taller than the limit, so the height must be exactly the limit.
TEST(PageCapture, EndlessPageIsCutOff) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(R"(<body style="margin:0"><div style="height:90000px"></div></body>)"));
    EXPECT_EQ(png_size(page.screenshot_full_page()).height,
              static_cast<unsigned>(Page::kMaxCaptureHeight));
}

TEST(PageCapture, PrivateFileIsOwnerOnly) {
    const fs::path file = test_temp_dir() / "capture.png";
    // With the umask cleared, mode 0600 can only come from write_private_file itself.
    const mode_t old_umask = ::umask(0);
    // The length 9 is given because the data holds a zero byte, where a plain C string would end.
    write_private_file(file, std::string("\x89PNG\0data", 9));
    ::umask(old_umask);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x89PNG\0data", 9));
}

}  // namespace
}  // namespace tavno::cdp::test
