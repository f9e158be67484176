// The run records kept within 30 days and 500 MB, on real folders: which runs go and which stay,
// and that nothing but a run folder is touched. Sizes come from sparse files, so that hundreds of
// megabytes take no room on the test machine.

#include "storage/run_records_pruning.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "file_helpers.hpp"
#include "storage/run_journal.hpp"

namespace tavno::storage {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;
using Days = std::chrono::days;

// Products such as 600 * kMegabyte (629,145,600 bytes) are computed in std::uintmax_t, the type
// fs::resize_file takes.
constexpr std::uintmax_t kMegabyte = 1 << 20;

// What a run's journal says of it, as far as a start asks.
enum class Journal {
    ended,       // its end recorded
    answered,    // cut off, and the user answered the question about it
    unfinished,  // cut off, never answered
    torn,        // cut off in the middle of a line
    strange,     // a last record that is none of ours
    none,        // the folder was made, the journal never written
};

// Builds the JSON lines of one journal: a run_start record, then whatever tells the states apart.
// Complete records end in a newline. Journal::none gives an empty string, which make_run never
// writes, because it then leaves out run.jsonl altogether.
std::string journal_text(Journal journal) {
    const std::string start = R"({"type":"run_start","table":[],"run_rows":[]})"
                              "\n";
    switch (journal) {
        case Journal::ended:
            return start + R"({"type":"end","how":"finished"})" + "\n";
        case Journal::answered:
            return start + R"({"type":"row_start","row":0})" + "\n" + R"({"type":"seen"})" + "\n";
        case Journal::unfinished:
            return start + R"({"type":"row_start","row":0})" + "\n";
        case Journal::torn:
            // The text stops inside a key and has no newline. Although the record begins like an
            // end, it must not count as one: the fourth case below expects such a newest run to
            // stay.
            return start + R"({"type":"end","ho)";
        case Journal::strange:
            return start + R"({"type":7})" + "\n";
        case Journal::none:
            break;
    }
    return {};
}

struct PastRun {
    const char* label;
    int days_ago;
    Journal journal;
    std::uintmax_t megabytes;
};

class RunRecordsPruning : public ::testing::Test {
  protected:
    fs::path root() const { return fs::path(folder_.path().toStdString()) / "tavno_runs"; }

    // A run folder named for its start `days_ago` before now, with its journal and a page
    // capture of the given size.
    fs::path make_run(const PastRun& run) {
        // Two runs with the same days_ago would share one folder, so the runs of a case need
        // different ages.
        const fs::path folder = root() / run_folder_stamp(now - Days(run.days_ago));
        fs::create_directories(folder);
        if (run.journal != Journal::none)
            write_bytes((folder / "run.jsonl").string(), journal_text(run.journal));
        // resize_file needs an existing file, so an empty one is written first and then grown
        // without writing any data.
        write_bytes((folder / "001-TV1000A001.png").string(), "");
        fs::resize_file(folder / "001-TV1000A001.png", run.megabytes * kMegabyte);
        return folder;
    }

    // A sibling of root(), so it lies outside what is pruned but is still removed with the
    // temporary folder.
    fs::path outside() const { return fs::path(folder_.path().toStdString()) / "elsewhere"; }

    // Read once per test, so that the folder names and the age check count from the same instant.
    const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

  private:
    QTemporaryDir folder_;
};

// In the third case 300 + 150 + 100 = 550 MB is too much; without a, 250 remain, so b and c stay.
// In the fifth, a to d go by age: 450 + 10 + 1 + 10 = 471. In the last, a may not go but still
// counts: 450 + 40 + 20 = 510, so b goes and 470 remain. Were a left out of the sum, b would fit
// and stay.
TEST_F(RunRecordsPruning, OldRunsGoThenTheOldestUntil500MbButNeverARunStillToBeOffered) {
    struct Case {
        const char* what;
        std::vector<PastRun> runs;
        std::vector<const char*> keep;
        // Must be in alphabetical order, because it is compared with labels read from a sorted
        // map.
        std::vector<const char*> left;
        std::uintmax_t megabytes_removed;
    } cases[] = {
        {"within 30 days and 500 MB everything stays",
         {{"a", 29, Journal::ended, 200}, {"b", 1, Journal::ended, 299}},
         {},
         {"a", "b"},
         0},
        {"a run started more than 30 days ago goes, however small",
         {{"a", 45, Journal::ended, 1}, {"b", 31, Journal::none, 0}, {"c", 2, Journal::ended, 1}},
         {},
         {"c"},
         1},
        {"beyond 500 MB the oldest go until the rest fit",
         {{"a", 10, Journal::ended, 300},
          {"b", 5, Journal::ended, 150},
          {"c", 1, Journal::ended, 100}},
         {},
         {"b", "c"},
         300},
        {"the newest run, never answered, stays at any age and size",
         {{"a", 45, Journal::ended, 10}, {"b", 40, Journal::torn, 600}},
         {},
         {"b"},
         10},
        {"an unfinished run before the newest is never offered back: it goes like any other",
         {{"a", 60, Journal::unfinished, 450},
          {"b", 50, Journal::torn, 10},
          {"c", 45, Journal::strange, 1},
          {"d", 40, Journal::answered, 10},
          {"e", 3, Journal::ended, 20},
          {"f", 1, Journal::strange, 30}},
         {},
         {"e", "f"},
         471},
        {"the run the start has just offered back stays, its size counted",
         {{"a", 40, Journal::answered, 450},
          {"b", 2, Journal::ended, 40},
          {"c", 1, Journal::ended, 20}},
         {"a"},
         {"a", "c"},
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the runs of the case before; on the first pass there is no such folder yet, which
        // remove_all accepts.
        fs::remove_all(root());
        std::map<std::string, fs::path> folders;
        for (const PastRun& run : c.runs) folders[run.label] = make_run(run);
        std::vector<fs::path> keep;
        // at() throws on a label the case does not define, where [] would quietly add an empty
        // path.
        for (const char* label : c.keep) keep.push_back(folders.at(label));

        const PrunedRunRecords pruned = prune_run_records(run_folders(root()), now, keep);

        std::vector<std::string> left;
        for (const auto& [label, folder] : folders)
            if (fs::exists(folder)) left.push_back(label);
        EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
        EXPECT_EQ(pruned.folders, static_cast<int>(c.runs.size() - c.left.size()));
        // Whole-number division drops the few bytes of the journals, so the expected figure is the
        // sum of the captures alone.
        EXPECT_EQ(pruned.bytes / kMegabyte, c.megabytes_removed) << "beside their journals";
        EXPECT_TRUE(pruned.failures.empty());
    }
}

TEST_F(RunRecordsPruning, NothingButRunFoldersIsTouchedAndNoLinkIsFollowed) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows lets only privileged users make links; Wine none at all";
#endif
    // Elsewhere: a folder and a large file, reached only through links placed among the runs.
    fs::create_directories(outside());
    write_bytes((outside() / "keep.txt").string(), "not a run");
    write_bytes((outside() / "large.bin").string(), "");
    fs::resize_file(outside() / "large.bin", 600 * kMegabyte);

    const fs::path old_run = make_run({"old", 40, Journal::ended, 1});
    // Removing the old run must remove this link and leave the file it points to.
    fs::create_symlink(outside() / "keep.txt", old_run / "002-link.png");
    const fs::path recent_run = make_run({"recent", 1, Journal::ended, 1});
    // Followed, this link would make the run 601 MB, over the limit, and the run is ended and so
    // not protected: it would go.
    fs::create_symlink(outside() / "large.bin", recent_run / "003-large.png");
    const fs::path old_stamp = root() / run_folder_stamp(now - Days(50));
    // The name is a valid stamp 50 days old, so only its being a link keeps it from being taken
    // for an old run.
    fs::create_directory_symlink(outside(), old_stamp);
    // Near misses of a stamp: no stamp at all, a time two digits short, a month 13, a suffix, and
    // a trailing letter on a date old enough to be pruned.
    const std::vector<fs::path> not_runs = {
        root() / "notes", root() / "20250101-1200", root() / "20251301-120000",
        root() / "20250101-120000-1", root() / (run_folder_stamp(now - Days(60)) + "x")};
    for (const fs::path& folder : not_runs) fs::create_directory(folder);
    const fs::path file_named_as_a_run = root() / run_folder_stamp(now - Days(70));
    write_bytes(file_named_as_a_run.string(), "a file");

    // The order matters here too: the run of 40 days ago comes before the one of yesterday.
    EXPECT_EQ(run_folders(root()), (std::vector<fs::path>{old_run, recent_run}));
    const PrunedRunRecords pruned = prune_run_records(run_folders(root()), now);

    EXPECT_EQ(pruned.folders, 1);
    EXPECT_EQ(pruned.bytes / kMegabyte, 1u) << "a link counts for nothing";
    EXPECT_FALSE(fs::exists(old_run));
    EXPECT_TRUE(fs::exists(recent_run)) << "the large file behind a link is not its size";
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // folder behind it.
    EXPECT_TRUE(fs::is_symlink(old_stamp));
    EXPECT_TRUE(fs::exists(outside() / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside() / "large.bin"));
    for (const fs::path& folder : not_runs) EXPECT_TRUE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::exists(file_named_as_a_run));
    EXPECT_EQ(pruned_run_records_line(pruned), "오래된 실행 기록 정리: 1개 폴더 삭제 (1.0 MB)");
}

}  // namespace
}  // namespace tavno::storage
