/*
 * Runs the automation against the test portal with an observer that writes down each callback,
 * then checks the order of the callbacks, the results they carried and the page captures left on
 * disk. The observer also chooses where a row's capture goes, so the folder handed to it decides
 * whether capturing can succeed. One test mixes good and troubled rows in a single run; the other
 * makes first the capture and then the observer itself fail. Rows count from 0 in the callbacks
 * and file names but from 1 in the log lines, and the expected texts rely on both.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "portal_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

std::string read_bytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on disk; the PNG signature checked below holds
    // line-end bytes that a text mode could change.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned permission_bits(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    // Drops the file type but keeps the set-id and sticky bits, so a stray one of those would also
    // break the comparison with 0600.
    return info.st_mode & 07777;
}

// What a run told, in order, as "started 1" and "finished 1 <result>" lines.
class RecordingObserver : public RunObserver {
  public:
    explicit RecordingObserver(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void row_started(const RunRow& row) override {
        events.push_back("started " + std::to_string(row.index));
        // Thrown after the event is noted, so the list still shows which row was being started.
        if (fail_on_start) throw std::runtime_error("디스크가 가득 찼습니다");
    }
    void row_finished(const RunRow& row, const RowResult& result) override {
        events.push_back("finished " + std::to_string(row.index) + " " + result_words(result));
        results.push_back(result);
    }
    // Builds the name from the 0-based index and does not look whether the folder exists; the
    // second test depends on that.
    std::optional<std::filesystem::path> evidence_path(const RunRow& row) override {
        return folder_ / ("row" + std::to_string(row.index) + ".png");
    }

    std::vector<std::string> events;
    // One entry for each row_finished call, in order of arrival. A row told twice has two entries,
    // so positions equal row numbers only up to the first repeat.
    std::vector<RowResult> results;
    bool fail_on_start = false;

  private:
    std::filesystem::path folder_;
};

}  // namespace

class RunRecord : public PortalFixture {};

TEST_F(RunRecord, ObserverHearsEveryRowAndTheTroubledRowsPagesAreKept) {
    site.add_call({.serial = "TV1000P001"});
    // The portal answers this completion as usual but keeps the call open, so only a later look at
    // the list can tell that it was not closed.
    site.add_call({.serial = "TV2000L002", .complete_leaves_open = true});
    site.add_call({.serial = "TV3000M003"});
    log_in();
    const std::string missing_file = (work_dir / "없음.pdf").string();
    const std::string not_found = "실패: 시리얼 NOPE0000 항목(Start Work) 찾기 실패";
    const std::string to_check = "성공 (확인 필요: 첨부파일 없음 (#file2): " + missing_file + ")";
    const std::string still_listed = "확인 필요: 완료 후에도 목록에 남아 있음";
    RecordingObserver observer(work_dir);

    automation->process_jobs(config(),
                             run_rows({{{"serial_no", "TV1000P001"}},
                                       {{"serial_no", "NOPE0000"}},
                                       {{"serial_no", ""}},
                                       {{"serial_no", "TV3000M003"}, {"file2", missing_file}},
                                       {{"serial_no", "TV2000L002"}}}),
                             control, observer);

    EXPECT_EQ(observer.events,
              (std::vector<std::string>{
                  "started 0", "finished 0 성공", "started 1", "finished 1 " + not_found,
                  "started 2", "finished 2 실패: 시리얼 없음", "started 3",
                  "finished 3 " + to_check, "started 4", "finished 4 성공",
                  // The check after the last row replaces what row 4 reported.
                  "finished 4 " + still_listed}));
    // Six results for five rows: indexes 0 to 4 equal the row numbers, and 5 is the second telling
    // of row 4.
    ASSERT_EQ(observer.results.size(), 6u);
    for (const auto& [result, kind] : {std::pair{0, ResultKind::succeeded},
                                       {1, ResultKind::failed},
                                       {3, ResultKind::succeeded_to_check},
                                       {5, ResultKind::to_check}})
        EXPECT_EQ(observer.results[result].kind, kind) << result;
    EXPECT_GT(observer.results[0].seconds, 0.0);
    EXPECT_EQ(observer.results[3].unfinished,
              std::vector<std::string>{"첨부파일 없음 (#file2): " + missing_file});
    EXPECT_EQ(observer.results[5].cause, CheckCause::still_listed);

    // Kept for the failed row and the row to check, and only for them.
    for (const int row : {1, 3}) {
        const auto& evidence = observer.results[static_cast<size_t>(row)].evidence;
        ASSERT_EQ(evidence, work_dir / ("row" + std::to_string(row) + ".png")) << row;
        // The \x89 escape ends at P because P is no hex digit; a letter from A to F in its place
        // would be read as part of the escape.
        EXPECT_EQ(read_bytes(*evidence).substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_GT(std::filesystem::file_size(*evidence), 1000u);
        const auto html = work_dir / ("row" + std::to_string(row) + ".html");
        EXPECT_NE(read_bytes(html).find("</html>"), std::string::npos);
        EXPECT_EQ(permission_bits(*evidence), 0600u);
        EXPECT_EQ(permission_bits(html), 0600u);
    }
    // Row 1 failed while TV3000M003 was still open. A list loaded after row 3 had completed that
    // call would no longer name it.
    EXPECT_NE(read_bytes(work_dir / "row1.html").find("TV3000M003"), std::string::npos)
        << "the call list where the serial was sought";
    // Row 2 failed too, for want of a serial, yet has no capture: failing alone does not bring
    // one.
    for (const size_t row : {0, 2, 4}) EXPECT_EQ(observer.results[row].evidence, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(work_dir / "row0.png"));
    EXPECT_FALSE(std::filesystem::exists(work_dir / "row2.png"));

    // [2] is row index 1, whose capture keeps the 0-based name row1.png.
    EXPECT_TRUE(logged("[2] " + not_found + " (화면: row1.png)"));
    EXPECT_TRUE(
        logged("[4] 확인 필요: 첨부파일 없음 (#file2): " + missing_file + " (화면: row3.png)"));
    // The missing attachment marks the row for checking but does not keep the call from being
    // completed.
    EXPECT_TRUE(site.call("TV3000M003").completed);
}

// Keeping the page is a convenience: when it cannot be done the row and the run go on as they
// would without it. A record that cannot be kept, though, stops the run before it touches a row.
TEST_F(RunRecord, FailedCaptureChangesNothingAndAFailingRecordStopsTheRun) {
    site.add_call({.serial = "TV1000P001"});
    log_in();
    // The test never creates this folder, so writing the picture and writing the HTML both fail;
    // each has its own log line below.
    RecordingObserver nowhere(work_dir / "없는 폴더");
    automation->process_jobs(config(),
                             run_rows({{{"serial_no", "NOPE0000"}}, {{"serial_no", "TV1000P001"}}}),
                             control, nowhere);
    const std::string not_found = "실패: 시리얼 NOPE0000 항목(Start Work) 찾기 실패";
    EXPECT_EQ(nowhere.events, (std::vector<std::string>{"started 0", "finished 0 " + not_found,
                                                        "started 1", "finished 1 성공"}));
    EXPECT_EQ(nowhere.results[0].evidence, std::nullopt);
    EXPECT_TRUE(logged("[1] " + not_found));
    EXPECT_TRUE(logged_starting("[1] 화면 저장 실패: "));
    EXPECT_TRUE(logged_starting("[1] 페이지 HTML 저장 실패: "));

    site.add_call({.serial = "TV2000L002"});
    RecordingObserver failing(work_dir);
    failing.fail_on_start = true;
    // The observer's exception has to come out of process_jobs instead of becoming the row's
    // result.
    EXPECT_THROW(automation->process_jobs(config(), run_rows({{{"serial_no", "TV2000L002"}}}),
                                          control, failing),
                 std::runtime_error);
    // Exactly one event: no finish may follow a start that could not be recorded.
    EXPECT_EQ(failing.events, std::vector<std::string>{"started 0"});
    // The portal counts a form opening each time the report page is asked for, so 0 shows the run
    // had not reached this call.
    EXPECT_EQ(site.call("TV2000L002").form_opens, 0);
}
