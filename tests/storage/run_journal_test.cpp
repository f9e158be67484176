/*
 * Exercises the record a run leaves on disk: a folder per run holding run.jsonl, log.txt and the
 * names for evidence images. Tests either drive a RunJournal in its working order (run_started,
 * then row_started and row_finished per row, then run_ended) or write journal text by hand, and
 * then ask find_unfinished_run what it makes of the result. Leaving out run_ended stands for a
 * killed program. The remaining tests cover the choice of the newest folder, access rights, file
 * names and the size limit.
 */
#include "storage/run_journal.hpp"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "file_helpers.hpp"

namespace tavno::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::permission_bits;
using testing::read_bytes;
using testing::write_bytes;

// Parsing throws on a torn or empty line, so use this only on journals whose records are all
// whole.
std::vector<ordered_json> journal_lines(const fs::path& folder) {
    std::vector<ordered_json> lines;
    std::istringstream text(read_bytes((folder / "run.jsonl").string()));
    for (std::string line; std::getline(text, line);) lines.push_back(ordered_json::parse(line));
    return lines;
}

// Serials and meter values differ in every row, so a mixed-up index shows in the comparisons. The
// empty result_msg stands for a row without a result yet.
std::vector<JobRecord> three_rows() {
    return {{{"serial_no", "AAA11111"}, {"c_meter", "120"}, {"result_msg", ""}},
            {{"serial_no", "BBB22222"}, {"c_meter", "340"}, {"result_msg", ""}},
            {{"serial_no", "CCC33333"}, {"c_meter", "560"}, {"result_msg", ""}}};
}

// The rows as the job list holds them, each result read from the row's stored words.
JobList listed(std::vector<JobRecord> rows) {
    JobList list;
    list.assign(std::move(rows));
    return list;
}

// Lets results be compared by the text a user sees, which is also the form in which older journals
// hold them.
std::vector<std::string> words(const std::vector<RowResult>& results) {
    std::vector<std::string> texts;
    for (const RowResult& result : results) texts.push_back(result_words(result));
    return texts;
}

class RunJournalTest : public ::testing::Test {
  protected:
    // The fixture does not create this folder itself, so the tests also cover a root that is not
    // there yet.
    fs::path root() const { return fs::path(folder.path().toStdString()) / "tavno_runs"; }
    fs::path new_run() const { return create_run_folder(root(), std::chrono::system_clock::now()); }

    QTemporaryDir folder;
};

// Row 0 succeeds, row 1 fails, the user stops while row 2 runs.
fs::path write_stopped_run(const fs::path& folder) {
    RunJournal journal(folder);
    // The two secret settings differ in the case of the P and in the words around it. Both must be
    // left out of the journal, while login_id and timeout are kept.
    journal.run_started({{"login_id", "tech"},
                         {"login_password", "s3cret"},
                         {"proxy_Password", "s3cret-too"},
                         {"timeout", 15000}},
                        listed(three_rows()), {0, 1, 2});
    journal.row_started(0, "AAA11111");
    RowResult succeeded = RowResult::succeeded();
    succeeded.seconds = 41.5;
    journal.row_finished(0, "AAA11111", succeeded);
    journal.row_started(1, "BBB22222");
    RowResult failed = RowResult::failed("시리얼을 찾지 못했습니다");
    failed.unfinished = {"서명"};
    failed.seconds = 12.25;
    journal.row_finished(1, "BBB22222", failed);
    // Row 2 gets a start and no result before the end record, which makes seven records in all:
    // one run_start, three row_start, two row_result and one end.
    journal.row_started(2, "CCC33333");
    journal.run_ended("stopped");
    return folder;
}

TEST_F(RunJournalTest, WritesOneRecordPerLineWithoutThePassword) {
    const fs::path run = write_stopped_run(new_run());
    const std::string text = read_bytes((run / "run.jsonl").string());
    EXPECT_THAT(text, Not(HasSubstr("s3cret")));
    // Leaving off the first letter catches both spellings, password and Password, so the names of
    // the secret settings may not appear either.
    EXPECT_THAT(text, Not(HasSubstr("assword")));

    const auto lines = journal_lines(run);
    std::vector<std::string> types;
    // Matches a time to the second with a numeric offset, such as 2025-03-01T09:00:00+09:00; a
    // trailing Z or a fraction of a second would fail.
    const std::regex iso_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    for (const auto& line : lines) {
        types.push_back(line.at("type"));
        EXPECT_TRUE(std::regex_match(line.at("time").get<std::string>(), iso_time)) << line;
    }
    EXPECT_THAT(types, ElementsAre("run_start", "row_start", "row_result", "row_start",
                                   "row_result", "row_start", "end"));
    EXPECT_EQ(lines[0]["settings"], (ordered_json{{"login_id", "tech"}, {"timeout", 15000}}));
    EXPECT_EQ(lines[0]["table"][1]["c_meter"], "340");
    EXPECT_EQ(lines[0]["run_rows"], ordered_json({0, 1, 2}));
    // Record 4 is the result of row 1: record 0 opens the run, 1 and 2 belong to row 0, and 3
    // starts row 1.
    EXPECT_EQ(lines[4]["row"], 1);
    EXPECT_EQ(lines[4]["serial"], "BBB22222");
    EXPECT_FALSE(lines[4].contains("result")) << "the value, by its names; never its words";
    EXPECT_EQ(lines[4]["kind"], "failed");
    EXPECT_EQ(lines[4]["reason"], "시리얼을 찾지 못했습니다");
    EXPECT_EQ(lines[4]["warnings"], ordered_json({"서명"}));
    EXPECT_EQ(lines[4]["seconds"], 12.25);
    EXPECT_EQ(lines[6]["how"], "stopped");

    // A run that recorded its end is not asked about.
    EXPECT_EQ(find_unfinished_run(root()), std::nullopt);
}

// The journal as a kill left it, cut at the end of a record or inside one.
TEST_F(RunJournalTest, RestoresWhatTheJournalHeldWhenItWasCut) {
    // As an older program wrote it: each row's result as its words, in the row.
    std::vector<JobRecord> table = three_rows();
    // Row 2 shows a success from before this run and gets no record of its own in any case below,
    // so its result must come through unchanged every time.
    table[2]["result_msg"] = "성공";
    const std::string start =
        ordered_json{{"type", "run_start"}, {"table", table}, {"run_rows", {0, 1, 2}}}.dump() +
        "\n";
    const std::string row0 = R"({"type":"row_start","row":0})"
                             "\n"
                             R"({"type":"row_result","row":0,"result":"성공"})"
                             "\n";
    const std::string row1_started = R"({"type":"row_start","row":1})"
                                     "\n";
    const std::string row1_result = R"({"type":"row_result","row":1,"result":"실패: 없음"})"
                                    "\n";
    // Expected for a row that has a row_start but no usable row_result: it may have been half
    // done, so the user is told to check it.
    const std::string interrupted = "확인 필요: 지난 실행이 이 행에서 중단됨";
    // A success whose call the run never saw leave the list.
    const std::string unchecked = "성공 (확인 필요: 완료 확인 못 함)";
    // rows_done counts results, not starts. With row 0 finished and row 1 only started it is 1,
    // and it becomes 2 once the result of row 1 is whole. A record counts only with its line
    // break: the case that lacks just that final byte restores the same as one cut in mid-record.
    struct Case {
        std::string journal;
        std::vector<std::string> results;
        std::size_t rows_done;
    } cases[] = {
        {start, {"", "", "성공"}, 0},
        {start + row0, {unchecked, "", "성공"}, 1},
        {start + row0 + row1_started, {unchecked, interrupted, "성공"}, 1},
        {start + row0 + row1_started + row1_result, {unchecked, "실패: 없음", "성공"}, 2},
        // Torn inside the result, and torn just before its line break.
        {start + row0 + row1_started + row1_result.substr(0, 30),
         {unchecked, interrupted, "성공"},
         1},
        {start + row0 + row1_started + row1_result.substr(0, row1_result.size() - 1),
         {unchecked, interrupted, "성공"},
         1},
        // A hand-edited line that makes no sense is passed over.
        {start +
             R"({"type":"row_result","row":7,"result":"x"})"
             "\n" +
             row0,
         {unchecked, "", "성공"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.journal);
        // Each case needs to be the only run under the root; a folder left by the previous case
        // could be picked up instead.
        fs::remove_all(root());
        const fs::path run = new_run();
        write_bytes((run / "run.jsonl").string(), c.journal);
        const auto unfinished = find_unfinished_run(root());
        ASSERT_TRUE(unfinished.has_value());
        EXPECT_EQ(unfinished->folder, run);
        EXPECT_EQ(words(unfinished->results), c.results);
        // The old words move out of the table into results, so the table is left with the row's
        // values alone.
        EXPECT_FALSE(unfinished->table[2].contains("result_msg"));
        EXPECT_EQ(unfinished->table[2]["c_meter"], "560");
        EXPECT_EQ(unfinished->run_rows, 3u);
        EXPECT_EQ(unfinished->rows_done, c.rows_done);
    }
}

TEST_F(RunJournalTest, WhatIsNotAnUnfinishedRunIsNotOffered) {
    const std::string start =
        ordered_json{{"type", "run_start"}, {"table", three_rows()}, {"run_rows", {0}}}.dump();
    // In order: an empty journal, an opening record without its line break, one cut at 40
    // characters but ended by a break, a row record ahead of the opening one, a table that is not
    // a list, and a run that recorded its end. None gives a run to restore, and none may throw.
    const std::string journals[] = {
        std::string(),
        start,  // torn before its line break
        start.substr(0, 40) + "\n",
        std::string(R"({"type":"row_start","row":0})") + "\n" + start + "\n",
        std::string(R"({"type":"run_start","table":"none","run_rows":[]})") + "\n",
        start + "\n" + R"({"type":"end","how":"finished"})" + "\n",
    };
    for (const std::string& journal : journals) {
        SCOPED_TRACE(journal);
        fs::remove_all(root());
        write_bytes((new_run() / "run.jsonl").string(), journal);
        EXPECT_EQ(find_unfinished_run(root()), std::nullopt);
    }
    // A missing root is an ordinary state and gives no run rather than an error.
    fs::remove_all(root());
    EXPECT_EQ(find_unfinished_run(root()), std::nullopt);
    new_run();  // a folder whose journal was never created
    EXPECT_EQ(find_unfinished_run(root()), std::nullopt);
}

// A run of the failed rows only: the rows it does not take keep what the table showed.
TEST_F(RunJournalTest, RowsOutsideTheRunKeepTheirResults) {
    const fs::path run = new_run();
    JobList table = listed(three_rows());
    const RowResult two_steps = RowResult::succeeded({"첨부파일 없음 (#file2)", "입력 실패/스킵"});
    // Results set before the run starts, on rows 0 and 2; the run below takes only row 1.
    table.set_result(0, two_steps);
    table.set_result(2, RowResult::completion_unchecked());
    {
        // The block ends the journal's life without run_ended, so the run counts as unfinished
        // when it is looked up.
        RunJournal journal(run);
        journal.run_started({}, table, {1});
        journal.row_started(1, "BBB22222");
    }
    const ordered_json start = journal_lines(run)[0];
    EXPECT_FALSE(start["table"][0].contains("result_msg")) << "the values only, not their words";
    const auto unfinished = find_unfinished_run(root());
    ASSERT_TRUE(unfinished.has_value());
    // Rows 0 and 2 come back as set, steps included. Row 1 was started without a result, so it
    // becomes a check with the cause run_interrupted.
    EXPECT_EQ(unfinished->results,
              (std::vector<RowResult>{two_steps, RowResult::to_check(CheckCause::run_interrupted),
                                      RowResult::completion_unchecked()}));
    // Counts the rows the run took, not the three rows in the table.
    EXPECT_EQ(unfinished->run_rows, 1u);
    EXPECT_EQ(unfinished->rows_done, 0u);
}

// What the run recorded comes back as the value it was, steps and cause included; a journal of an
// older program, with words only, is read back from its words.
TEST_F(RunJournalTest, ResultsComeBackAsTheValuesTheRunRecorded) {
    const fs::path run = new_run();
    const RowResult to_check = RowResult::to_check(CheckCause::completion_pressed, "중단됨");
    const RowResult two_steps = RowResult::succeeded({"첨부파일 없음 (#file2)", "입력 실패/스킵"});
    {
        RunJournal journal(run);
        journal.run_started({}, listed(three_rows()), {0, 1, 2});
        journal.row_started(0, "AAA11111");
        journal.row_finished(0, "AAA11111", to_check);
        journal.row_started(1, "BBB22222");
        journal.row_finished(1, "BBB22222", two_steps);
    }
    // Appended after the journal is closed, in the older form with words only. One file can
    // therefore mix both forms, and the words must lead back to the still_listed cause.
    std::ofstream(run / "run.jsonl", std::ios::app)
        << R"({"type":"row_result","row":2,"result":"확인 필요: 완료 후에도 목록에 남아 있음"})"
        << "\n";
    const auto unfinished = find_unfinished_run(root());
    ASSERT_TRUE(unfinished.has_value());
    EXPECT_EQ(unfinished->results[0], to_check);
    EXPECT_EQ(unfinished->results[1], two_steps);
    EXPECT_EQ(unfinished->results[2], RowResult::to_check(CheckCause::still_listed));
    // The words for a success name only the first step and count the others, so two steps read as
    // the first one and 1 more. The values above are what keep both steps.
    EXPECT_EQ(words(unfinished->results),
              (std::vector<std::string>{"확인 필요: 완료 버튼을 누른 뒤 중단됨",
                                        "성공 (확인 필요: 첨부파일 없음 (#file2) 외 1건)",
                                        "확인 필요: 완료 후에도 목록에 남아 있음"}));
}

TEST_F(RunJournalTest, ARunMarkedSeenIsNotOfferedAgain) {
    const fs::path run = new_run();
    {
        RunJournal journal(run);
        journal.run_started({}, listed(three_rows()), {0, 1, 2});
        journal.row_started(0, "AAA11111");
    }
    // Torn last line: the mark must still land on a line of its own.
    std::ofstream(run / "run.jsonl", std::ios::app) << R"({"type":"row_res)";
    // Shows that the torn line does not by itself hide the run, so the empty answer after marking
    // is due to the mark.
    ASSERT_TRUE(find_unfinished_run(root()).has_value());
    mark_run_seen(run);
    EXPECT_EQ(find_unfinished_run(root()), std::nullopt);
    const std::string text = read_bytes((run / "run.jsonl").string());
    // A line break goes in before the mark because the file did not end in one; without it the
    // mark would join the torn text and be unreadable.
    EXPECT_THAT(text, HasSubstr("{\"type\":\"row_res\n{\"type\":\"seen\","));
    EXPECT_THAT(text, ::testing::EndsWith("}\n"));
}

TEST_F(RunJournalTest, NewestRunIsTheLatestFolderName) {
    fs::create_directories(root());
    // The suffix has to compare as a number: as text, -10 would sort before -9. The last three
    // names do not have the form of eight digits, a dash and six digits, and are passed over; the
    // final one has the right length with the dash one place early.
    for (const char* name : {"20250301-090000", "20250302-080000", "20250302-080000-9",
                             "20250302-080000-10", "notes", "20250302-08000x", "2025030-2080000"})
        fs::create_directory(root() / name);
#if !defined(_WIN32)  // Windows lets only privileged users make links; Wine none at all.
    // The link bears the latest date of all, so it would win if links were taken for run folders.
    fs::create_directory_symlink(root() / "20250301-090000", root() / "20991231-235959");
#endif
    EXPECT_EQ(newest_run_folder(root()), root() / "20250302-080000-10");

    // Two runs in the same second get folders of their own.
    const auto now = std::chrono::system_clock::now();
    // Both calls get the same time, so the name clash is certain and does not depend on how fast
    // the test runs.
    const fs::path first = create_run_folder(root(), now);
    const fs::path second = create_run_folder(root(), now);
    EXPECT_EQ(second.filename().string(), first.filename().string() + "-2");
}

// Created owner-only, whatever the umask lets through.
TEST_F(RunJournalTest, FoldersAndFilesAreOwnerOnly) {
#if !defined(_WIN32)
    // With a mask of 0 nothing is taken away from the requested mode, so the 0700 and 0600 below
    // must come from the creating code itself. The mask belongs to the whole process, hence the
    // saved value.
    const mode_t old_umask = ::umask(0);
#endif
    const fs::path run = new_run();
    RunJournal journal(run);
    RunLogFile log(run);
    log.append("[09:00:01] 작업 시작");
    // One entry comes without a line break and one with it; both must end in exactly one.
    log.append("[09:00:02] 성공\n");

    for (const fs::path& entry : {root(), run, run / "run.jsonl", run / "log.txt"}) {
#if defined(_WIN32)
        EXPECT_TRUE(testing::only_the_current_user_may_open(entry.wstring())) << entry;
#else
        EXPECT_EQ(permission_bits(entry.string()), fs::is_directory(entry) ? 0700u : 0600u)
            << entry;
#endif
    }
    EXPECT_EQ(read_bytes((run / "log.txt").string()), "[09:00:01] 작업 시작\n[09:00:02] 성공\n");

    // Nothing is written through a file or a link placed before the run.
    EXPECT_THROW(RunJournal{run}, std::runtime_error);
#if !defined(_WIN32)
    ::umask(old_umask);
    const fs::path other = new_run();
    // The links point to a file that does not exist. Opening one for writing in the usual way
    // would create the target, which is what the last check looks for.
    fs::create_symlink(run / "planted", other / "run.jsonl");
    fs::create_symlink(run / "planted", other / "log.txt");
    EXPECT_THROW(RunJournal{other}, std::runtime_error);
    EXPECT_THROW(RunLogFile{other}, std::runtime_error);
    EXPECT_FALSE(fs::exists(run / "planted"));
#endif
}

TEST_F(RunJournalTest, EvidenceNamesStayInTheRunFolder) {
    const fs::path run = "/runs/20250301-090000";
    // Names use the row number counted from 1 and padded to three digits, so row 41 gives 042 and
    // row 1233 gives 1234. Characters of the serial other than ASCII letters, digits, hyphen and
    // underscore each become one underscore: three Korean syllables and a space give four, not one
    // per byte. The serial part stops at 40 characters, and an empty serial drops the hyphen too.
    struct Case {
        std::size_t row;
        std::string serial;
        std::string name;
    } cases[] = {
        {0, "AB12CD34", "001-AB12CD34.png"},
        {41, "ab-12_x", "042-ab-12_x.png"},
        {1233, "X1", "1234-X1.png"},
        {2, "", "003.png"},
        {2, "../../etc/passwd", "003-______etc_passwd.png"},
        {2, "..", "003-__.png"},
        {2, "a\\b/c:d*e?f\"g<h>i|j", "003-a_b_c_d_e_f_g_h_i_j.png"},
        {2, "시리얼 9", "003-____9.png"},
        {2, std::string("A\0B\nC", 5), "003-A_B_C.png"},
        {2, std::string(100, 'Z'), "003-" + std::string(40, 'Z') + ".png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const fs::path path = evidence_path(run, c.row, c.serial);
        // The parent check proves that a serial with slashes or dots cannot move the image to
        // another folder.
        EXPECT_EQ(path.parent_path(), run);
        EXPECT_EQ(path.filename().string(), c.name);
    }
}

TEST_F(RunJournalTest, AnOversizedJournalIsRefusedWithoutReadingIt) {
    const fs::path journal = new_run() / "run.jsonl";
    write_bytes(journal.string(), "");
    // Grows the empty file to 65 MiB, 68,157,440 bytes, without writing the content. The lookup
    // must throw here; answering that there is no unfinished run would hide the journal from the
    // user.
    fs::resize_file(journal, std::size_t{65} << 20);
    EXPECT_THROW(find_unfinished_run(root()), std::runtime_error);
}

}  // namespace
}  // namespace tavno::storage
