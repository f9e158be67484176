// Crafted files against every loader of outside input: each is refused with its box (or, for
// the account file read at start and the browser's session file, its log line) within two
// seconds, the job list as it was and the process whole. The sanitizers of the test build turn any
// overflow into a failure.

#include <time.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "browser/errors.hpp"
#include "browser/storage_state.hpp"
#include "crafted_files.hpp"
#include "importers/excel_import.hpp"
#include "importers/serial_text_import.hpp"
#include "importers/sheet_reader.hpp"
#include "importers/text_decoding.hpp"
#include "jobs/refusal.hpp"
#include "storage/account_file.hpp"
#include "storage/settings_file.hpp"

namespace tavno {
namespace {

using namespace crafted;
using ::testing::HasSubstr;

// What the user is shown: a box's title and text, or "log" and the log line.
struct Outcome {
    std::string title;
    std::string text;
};

// Loads the file as its command would, replacing jobs only on success.
using Loader = std::function<std::optional<Outcome>(const std::string&, std::vector<JobRecord>&)>;

// A Refusal leaves before the assignment takes place, so jobs keeps its old value. No value
// returned means the file was accepted. Any other exception passes through and fails the test.
std::optional<Outcome> load_excel(const std::string& path, std::vector<JobRecord>& jobs) {
    try {
        jobs = jobs_from_excel_file(path, jobs, "").jobs;
    } catch (const Refusal& refusal) {
        return Outcome{refusal.title(), refusal.what()};
    }
    return std::nullopt;
}

std::optional<Outcome> load_serial_text(const std::string& path, std::vector<JobRecord>& jobs) {
    try {
        // The importer takes a list of files; one is enough here. As with the workbook, the
        // assignment happens only after the whole import has succeeded.
        jobs = jobs_from_serial_text_files({path}, jobs, "").jobs;
    } catch (const Refusal& refusal) {
        return Outcome{refusal.title(), refusal.what()};
    }
    return std::nullopt;
}

std::optional<Outcome> load_settings(const std::string& path, std::vector<JobRecord>& jobs) {
    try {
        // Unlike the two imports, this call is not given the present jobs: the list in the file
        // replaces them.
        jobs = storage::load_settings_file(path, "").jobs;
    } catch (const Refusal& refusal) {
        return Outcome{refusal.title(), refusal.what()};
    }
    return std::nullopt;
}

// The browser's session file, read as a run that opens the browser from it reads it; the run
// then logs the reason, and the list is never touched.
std::optional<Outcome> load_session_file(const std::string& path, std::vector<JobRecord>&) {
    try {
        // The state that was read is dropped, because only a refusal matters here. Its message is
        // returned under "log", since no box is shown.
        cdp::detail::read_storage_state(path);
    } catch (const cdp::StorageStateRefused& refused) {
        return Outcome{"log", refused.what()};
    }
    return std::nullopt;
}

// The crafted account files never get as far as the store.
class NoStore : public storage::CredentialStore {
  public:
    // ADD_FAILURE records the failure and carries on, unlike FAIL, so lookup still has to return a
    // value.
    void store(const std::string&, const std::string&) override { ADD_FAILURE(); }
    std::optional<std::string> lookup(const std::string&) override {
        ADD_FAILURE();
        return std::nullopt;
    }
    void remove(const std::string&) override { ADD_FAILURE(); }
};

// silent selects the way a refusal is reported: the load at start gives a log line, the one on the
// button a box. The result is read in that order: fields present means accepted, then a refusal
// with title and text, then the first log line. An empty log gives an empty text, which no
// expected reason matches.
Loader account_loader(bool silent) {
    return [silent](const std::string& path, std::vector<JobRecord>&) -> std::optional<Outcome> {
        NoStore store;
        const storage::AccountLoad load = storage::load_account(path, silent, store);
        if (load.fields) return std::nullopt;
        if (load.refusal) return Outcome{load.refusal->title(), load.refusal->what()};
        return Outcome{"log", load.log_messages.empty() ? "" : load.log_messages.front()};
    };
}

// The three headings that the import looks for: serial, colour meter and black-and-white meter.
// Inline strings keep them independent of the shared-string part, so a case can fill that part as
// it likes.
const std::string kHeaderRow =
    "<row r=\"1\"><c t=\"inlineStr\"><is><t>시리얼</t></is></c><c t=\"inlineStr\"><is><t>"
    "칼러미터</t></is></c><c t=\"inlineStr\"><is><t>흑백미터</t></is></c></row>";

// count does not include the header row: serial_rows(3) adds SN0, SN1 and SN2 below it. The rows
// have no r attribute, so the reader has to number them itself.
std::string serial_rows(std::size_t count) {
    std::string rows = kHeaderRow;
    for (std::size_t i = 0; i < count; ++i)
        rows += "<row><c t=\"inlineStr\"><is><t>SN" + std::to_string(i) + "</t></is></c></row>";
    return rows;
}

// The time this thread has computed: the limits are about the work a file can cause, which
// other processes on a busy test machine must not blur.
std::chrono::nanoseconds cpu_time() {
    timespec now{};
    // Counts the calling thread only, and only while it computes. A loader blocked on a pipe
    // therefore shows up as a hanging test and not as an exceeded limit.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// One refused file: write creates it at the given path, load reads it back, and title and reason
// say what must be shown. The reason needs to be only a part of the shown text. The character
// pointers must refer to literals or other storage that outlives the list.
struct CraftedInput {
    const char* name;
    std::function<void(const std::string& path)> write;
    Loader load;
    const char* title;
    const char* reason;
};

std::function<void(const std::string&)> workbook(std::string sheet_data,
                                                 std::string shared_items = "") {
    // Captures by value, because the writer runs after crafted_inputs() has returned and its local
    // strings are gone. The zip is built only then, so creating the list does not write any file.
    return [=](const std::string& path) {
        write_package(path, workbook_parts(sheet_data, shared_items));
    };
}

// The bytes reach the file unconverted. That allows input that is not UTF-8, such as 0xB1 0xE8:
// 0xB1 is a continuation byte and cannot begin a character.
std::function<void(const std::string&)> text(std::string bytes) {
    return [=](const std::string& path) { write_bytes(path, bytes); };
}

// Callers pass the limit plus one byte, for example 64 * 1024 + 1 = 65,537 for the account file.
// The zeros inside would not be accepted as content either, so it is the expected reason that
// shows the size was checked first.
std::function<void(const std::string&)> sparse(std::size_t size) {
    return [=](const std::string& path) { write_sparse(path, size); };
}

std::function<void(const std::string&)> named_pipe() {
    return [](const std::string& path) { make_named_pipe(path); };
}

// The member is pasted in as raw JSON, so the parser sees the number exactly as spelled.
// 4294967297 is 2^32 + 1 and would turn into a harmless 1 if it were cut to 32 bits;
// 9223372036854775808 is one past the largest signed 64-bit value. The valid job after the config
// would change the list if jobs were taken over before the config was refused.
std::string settings_with_config(const std::string& member) {
    return "{\"config\": {" + member + "}, \"jobs\": [{\"serial_no\": \"NEW00001\"}]}";
}

std::vector<CraftedInput> crafted_inputs() {
    // Past the 32,767 characters a cell may hold, so a single cell is enough for the refusal.
    const std::string long_text(40000, 'A');
    // Exactly at the cell limit, so each cell is allowed and only the total can be refused: 20,000
    // cells naming it make 655,340,000 characters, while the file stores the text once.
    const std::string longest_text(32767, 'A');
    // The brackets are balanced, so the JSON is well formed and depth is the only reason to refuse
    // it. A parser that recursed for each level could run out of stack.
    const std::string deep = repeated("[", 200000) + repeated("]", 200000);
    // 40,000 bytes, which stays below the 65,536 of the account file's size limit. The deeper text
    // would be refused for its size before its nesting was looked at.
    const std::string deep_within_64_kb = repeated("[", 20000) + repeated("]", 20000);
    const std::string& header = kHeaderRow;
    std::string many_tokens;
    // The loop includes 100000, which gives 100,001 tokens, one more than allowed. They run from
    // SN10000000 to SN10100000 without a repeat, so merging duplicates could not bring the count
    // below the limit.
    for (int i = 0; i <= 100000; ++i) many_tokens += "SN" + std::to_string(10000000 + i) + "\n";

    // Titles of the boxes for the three import commands; a right reason under the wrong title
    // fails as well.
    const char* excel = "엑셀 열기 실패";
    const char* serial_text = "TXT 시리얼 불러오기 실패";
    const char* settings = "설정 불러오기 실패";
    // Counted cases go one past their limit where they can: 100 rows of 10,000 cells plus one make
    // 1,000,001, and 100,000 times "{}," plus a last "{}" make 100,001 jobs without a trailing
    // comma. The first case alternates between row 1,048,576, the last of a sheet, and row 2. A
    // reader that filled each gap with empty rows would produce about 21 billion of them over the
    // 20,000 repeats.
    return {
        {"rows that go back to row 2 after the last row",
         workbook(header + repeated("<row r=\"1048576\"/><row r=\"2\"/>", 20000)), load_excel,
         excel, "시트의 행 번호가 앞 행보다 크지 않습니다: 2 (앞 행 1048576)"},
        {"a row without a number after the last row",
         workbook(header + "<row r=\"1048576\"/><row/>"), load_excel, excel,
         "마지막 행(1,048,576)을 넘습니다: 1048577"},
        {"row number zero", workbook("<row r=\"0\"/>"), load_excel, excel,
         "시트의 행 번호가 잘못되었습니다: 0"},
        {"a shared string past the cell limit, named by 50,000 cells",
         workbook(header + repeated("<row><c t=\"s\"><v>0</v></c></row>", 50000),
                  "<si><t>" + long_text + "</t></si>"),
         load_excel, excel, "32,767자를 넘습니다"},
        {"an inline string past the cell limit",
         workbook("<row><c t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>"),
         load_excel, excel, "32,767자를 넘습니다"},
        {"a value past the cell limit", workbook("<row><c><v>" + long_text + "</v></c></row>"),
         load_excel, excel, "32,767자를 넘습니다"},
        {"1,048,577 empty shared strings", workbook(header, repeated("<si/>", 1048577)), load_excel,
         excel, "공유 문자열이 1,048,576개를 넘습니다"},
        {"the longest cell text as the serial of 20,000 rows",
         workbook(header + repeated("<row><c t=\"s\"><v>0</v></c></row>", 20000),
                  "<si><t>" + longest_text + "</t></si>"),
         load_excel, excel, "시트에서 읽은 텍스트가 64 MB를 넘습니다"},
        {"more cells in a row than the sheet has columns",
         workbook("<row>" + repeated("<c><v>1</v></c>", 16385) + "</row>"), load_excel, excel,
         "시트의 한 행에 셀이 16,384개를 넘습니다"},
        {"1,000,001 empty cells in rows of 10,000",
         workbook(header + repeated("<row>" + repeated("<c/>", 10000) + "</row>", 100) +
                  "<row><c/></row>"),
         load_excel, excel, "시트의 셀이 1,000,000개를 넘습니다"},
        {"2,500,001 elements of no meaning", workbook(repeated("<x/>", 2500001)), load_excel, excel,
         "xl/worksheets/sheet1.xml 부분의 XML 요소가 2,500,000개를 넘습니다"},
        {"more serials than a job list holds", workbook(serial_rows(100001)), load_excel, excel,
         "시트의 시리얼이 100,000개를 넘습니다"},
        {"a named pipe as workbook", named_pipe(), load_excel, excel, "일반 파일이 아닙니다"},

        {"a serial text file past 64 MB", sparse((std::size_t{64} << 20) + 1), load_serial_text,
         serial_text, "파일이 64 MB보다 큽니다"},
        {"a named pipe as serial text file", named_pipe(), load_serial_text, serial_text,
         "일반 파일이 아닙니다"},
        {"more serials than a job list holds, as text", text(many_tokens), load_serial_text,
         serial_text, "시리얼이 100,000개를 넘습니다"},

        {"a settings file nested 200,000 deep", text("{\"jobs\": [{\"x\": " + deep + "}]}"),
         load_settings, settings, "JSON의 중첩이 64단계를 넘습니다"},
        {"a settings file past 256 MB", sparse((std::size_t{256} << 20) + 1), load_settings,
         settings, "파일이 너무 큽니다 (256 MB 초과)"},
        {"a settings file of 100,001 rows", text("{\"jobs\": [" + repeated("{},", 100000) + "{}]}"),
         load_settings, settings, "설정 파일의 작업이 100,000건을 넘습니다 (100001건)."},
        {"a settings file of four million values",
         text("{\"memo\": [" + repeated("0,", 4000000) + "0]}"), load_settings, settings,
         "JSON 값이 4,000,000개를 넘습니다"},
        {"slow_mo_ms as a word", text(settings_with_config("\"slow_mo_ms\": \"abc\"")),
         load_settings, settings, "\"slow_mo_ms\" 값 'abc'은(는) 정수가 아닙니다."},
        {"default_timeout_ms with a fraction",
         text(settings_with_config("\"default_timeout_ms\": 1.5")), load_settings, settings,
         "\"default_timeout_ms\" 값 '1.5'은(는) 정수가 아닙니다."},
        {"default_timeout_ms with an exponent",
         text(settings_with_config("\"default_timeout_ms\": 1e5")), load_settings, settings,
         "\"default_timeout_ms\" 값 '100000.0'은(는) 정수가 아닙니다."},
        {"slow_mo_ms of 2^63", text(settings_with_config("\"slow_mo_ms\": 9223372036854775808")),
         load_settings, settings,
         "\"slow_mo_ms\" 값 '9223372036854775808'은(는) 0부터 3,600,000(밀리초, 1시간) 사이가 "
         "아닙니다."},
        {"default_timeout_ms past the int range",
         text(settings_with_config("\"default_timeout_ms\": 4294967297")), load_settings, settings,
         "\"default_timeout_ms\" 값 '4294967297'은(는) 0부터 3,600,000"},
        {"a negative slow_mo_ms", text(settings_with_config("\"slow_mo_ms\": -1")), load_settings,
         settings, "\"slow_mo_ms\" 값 '-1'은(는) 0부터 3,600,000"},
        {"a number too large for any number type (found by fuzzing)",
         text(settings_with_config("\"slow_mo_ms\": 1e5250")), load_settings, settings,
         "표현할 수 없을 만큼 큰 숫자"},
        {"a named pipe as settings file", named_pipe(), load_settings, settings,
         "일반 파일이 아닙니다"},

        {"an account file nested 20,000 deep, at start",
         text("{\"login_id\": " + deep_within_64_kb + "}"), account_loader(true), "log",
         "계정 자동 불러오기 실패: JSON의 중첩이 64단계를 넘습니다"},
        {"a number too large for any number type, at start", text("{\"login_id\": -1e999}"),
         account_loader(true), "log",
         "계정 자동 불러오기 실패: JSON 형식이 올바르지 않습니다 (표현할 수 없을 만큼 큰 숫자)."},
        {"an account file past 64 KB, at start", sparse((std::size_t{64} << 10) + 1),
         account_loader(true), "log", "계정 자동 불러오기 실패: 파일이 너무 큽니다 (64 KB 초과)"},
        {"an account file in code page 949, at start", text("{\"login_id\": \"\xB1\xE8\"}"),
         account_loader(true), "log", "계정 자동 불러오기 실패: UTF-8 텍스트가 아닙니다."},
        {"a named pipe as account file, at start", named_pipe(), account_loader(true), "log",
         "계정 자동 불러오기 실패: 파일을 읽을 수 없습니다 (일반 파일이 아닙니다)"},
        {"an account file nested 20,000 deep, on the button",
         text("{\"login_id\": " + deep_within_64_kb + "}"), account_loader(false),
         "계정 불러오기 실패", "JSON의 중첩이 64단계를 넘습니다"},

        {"a session file nested 200,000 deep", text("{\"cookies\": " + deep + "}"),
         load_session_file, "log", "JSON의 중첩이 64단계를 넘습니다"},
        {"a session file of four million values",
         text("{\"cookies\": [" + repeated("{},", 4000000) + "{}]}"), load_session_file, "log",
         "JSON 값이 4,000,000개를 넘습니다"},
        {"a session file past 64 MB", sparse((std::size_t{64} << 20) + 1), load_session_file, "log",
         "파일이 너무 큽니다 (64 MB 초과)."},
        {"a named pipe as session file", named_pipe(), load_session_file, "log",
         "일반 파일이 아닙니다."},
    };
}

TEST(CraftedInputs, EachIsRefusedQuicklyWithTheListUnchanged) {
    // The list holds one job before each load, so both a cleared list and an added job show up in
    // the comparison.
    const std::vector<JobRecord> original = {normalize_job({{"serial_no", "KEEP0001"}})};
    QTemporaryDir folder;
    int index = 0;
    for (const CraftedInput& input : crafted_inputs()) {
        SCOPED_TRACE(input.name);
        // Each input gets its own number as file name: mkfifo fails on a path that exists. The
        // names have no extension, so a loader has only the content and the file type to go by.
        const std::string path = folder.filePath(QString::number(index++)).toStdString();
        input.write(path);
        // A new copy for each input, so a loader that spoils the list does not affect the cases
        // after it.
        std::vector<JobRecord> jobs = original;

        // The clock starts after the file is written, so compressing a large workbook does not
        // count against the loader.
        const auto started = cpu_time();
        const std::optional<Outcome> outcome = input.load(path, jobs);
        const auto took = cpu_time() - started;

        // Has to be an ASSERT because the lines below dereference outcome. An accepted file
        // therefore ends the test, and the inputs after it are not tried in that run.
        ASSERT_TRUE(outcome) << "accepted";
        EXPECT_EQ(outcome->title, input.title);
        // Looks for a part of the text, since the message may say more around the reason.
        EXPECT_THAT(outcome->text, HasSubstr(input.reason));
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(jobs, original);
    }
}

// Every cell beside the three the import uses names the longest text a cell may hold: only those
// three become texts, so the sheet loads as quickly as one of short cells.
TEST(CraftedInputs, CellsTheImportNeverReadsCostNothing) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("wide.xlsx").toStdString();
    std::string rows = kHeaderRow;
    // Each row has 50 references to the long shared string beside its three used cells. Turning
    // them all into text would copy 2,000 * 50 * 32,767 characters, over 3 billion, and go far
    // past the 64 MB allowed for sheet text. The cell count, about 106,000, stays well under its
    // own limit of 1,000,000.
    for (int i = 0; i < 2000; ++i)
        rows += "<row><c t=\"inlineStr\"><is><t>SN" + std::to_string(i) +
                "</t></is></c><c><v>7</v></c><c><v>8</v></c>" +
                repeated("<c t=\"s\"><v>0</v></c>", 50) + "</row>";
    write_package(path, workbook_parts(rows, "<si><t>" + std::string(32767, 'x') + "</t></si>"));

    const auto started = cpu_time();
    // A Refusal is not caught here, so hitting one of the limits fails the test with that
    // exception.
    const ExcelImport result = jobs_from_excel_file(path, {}, "");
    EXPECT_LT(cpu_time() - started, std::chrono::seconds(2));
    // Stops before the index 1999 below could reach past a shorter list.
    ASSERT_EQ(result.jobs.size(), 2000u);
    EXPECT_EQ(result.jobs[1999]["serial_no"], "SN1999");
    EXPECT_EQ(result.jobs[1999]["b_meter"], "8");
}

TEST(CraftedInputs, CellsOutOfOrderAndRowsWithoutNumbers) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("order.xlsx").toStdString();
    // The first row names its cells out of order and C1 twice. The second has no number and
    // follows as row 2, and the third jumps to row 4. The cells in that last row have no
    // reference, so they fill columns A and B in turn.
    write_package(path, workbook_parts("<row><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c>"
                                       "<c r=\"C1\" t=\"s\"><v>0</v></c></row><row/>"
                                       "<row r=\"4\"><c><v>4</v></c><c><v>5</v></c></row>",
                                       "<si><t>셋째 칸</t></si>"));
    std::vector<std::vector<CellValue>> rows;
    // Keeps the values of each row the reader reports, in order, including rows that the file only
    // implies.
    read_active_sheet_rows(path, [&](const SheetRow& row) { rows.push_back(row.values()); });
    using Row = std::vector<CellValue>;
    // Three row elements give four rows, because the missing row 3 is reported as an empty one.
    ASSERT_EQ(rows.size(), 4u);
    // B1 is not mentioned in the file and comes out as an empty value between its neighbours.
    // Whole numbers arrive as long long, hence the LL in the expected values.
    EXPECT_EQ(rows[0], (Row{1LL, {}, std::string("셋째 칸")})) << "of two C1 cells the last wins";
    EXPECT_EQ(rows[1], Row{});
    // This is the gap before the row numbered 4, whereas the empty row above it stands in the
    // file.
    EXPECT_EQ(rows[2], Row{});
    EXPECT_EQ(rows[3], (Row{4LL, 5LL}));
}

// Single bytes 0x80 and 0xFF of the Korean code page become two and three UTF-8 bytes, more
// than any fixed ratio of the input allows for.
TEST(CraftedInputs, CodePageBytesThatGrowMostAreDecoded) {
    // Each pair of bytes grows from two to five: U+0080 takes two in UTF-8 and U+F8F7 three. With
    // the 11 ASCII bytes at the end, 2,011 bytes become 5,011, so an output buffer of twice the
    // input would be too small.
    const std::string bytes = repeated("\x80\xFF", 1000) + " AB123456\r\n";
    // 0x80 cannot begin a UTF-8 character, so the text has to be decoded as code page 949.
    const auto text = decode_utf8_or_cp949(bytes);
    ASSERT_TRUE(text);
    // The ASCII tail shows that nothing was cut off at the end once the output had outgrown the
    // input.
    EXPECT_EQ(*text, repeated("\u0080\uF8F7", 1000) + " AB123456\r\n");
}

}  // namespace
}  // namespace tavno
