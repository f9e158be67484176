// One program per working folder, through the real program started as the user starts it: a
// second start in the folder is refused with its box and leaves the first program and its live
// run alone, of two starts at once exactly one goes on, a lock that a program gone before left
// behind does not count, and a folder where no lock can be made does not keep the program from
// starting.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QLockFile>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_process.hpp"
#include "shell/window_program.hpp"
#include "shell/working_folder_lock.hpp"
#include "storage/run_journal.hpp"

using namespace tavno;
using namespace tavno::testing;
namespace fs = std::filesystem;

namespace {

constexpr int kStartMs = 30000;
constexpr int kEndMs = 10000;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pid the folder's lock file names; 0 when there is none.
long long lock_holder(const fs::path& folder) {
    std::ifstream in(folder / kWorkingFolderLockFile);
    long long pid = 0;
    in >> pid;
    return pid;
}

class OneProgramPerFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("tavno-folder-lock-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // A Korean name with a space: the folder goes into the box, the lock file's path and the
        // name the first program listens under.
        folder = root_ / "작업 폴더";
        elsewhere = root_ / "다른 폴더";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        fs::create_directories(root_ / "reports");
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }

    // The program started in a folder, its driver answering every box with its escape button and
    // reporting to a file of the given name.
    std::unique_ptr<Program> start(const std::string& name, const fs::path& where,
                                   bool as_plain_user = false) {
        return std::make_unique<Program>("watch:" + report_path(name).string(),
                                         Program::Options{where, as_plain_user});
    }
    fs::path report_path(const std::string& name) const {
        return root_ / "reports" / (name + ".json");
    }
    nlohmann::json report(const std::string& name) const {
        const std::string text = file_text(report_path(name));
        return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
    }
    // Until the program's window has painted and the work its start queues after that is done.
    bool wait_until_shown(const std::string& name) const {
        return QTest::qWaitFor([&] { return report(name).value("shown", false); }, kStartMs);
    }

    fs::path folder;
    fs::path elsewhere;

  private:
    fs::path root_;
};

}  // namespace

TEST_F(OneProgramPerFolder, ASecondStartIsRefusedAndLeavesTheFirstProgramAndItsLiveRunAlone) {
    auto first = start("first", folder);
    ASSERT_TRUE(wait_until_shown("first"));
    ASSERT_TRUE(report("first")["minimized"]) << "the driver could not minimize the window";

    // The first program's run as its journal stands on disk halfway: a row done, the next one
    // begun, no end. (Its run would need a browser and the portal; the file that a second start
    // would take for an unfinished run is this one.)
    const fs::path run_folder =
        storage::create_run_folder(storage::runs_root(folder), std::chrono::system_clock::now());
    {
        storage::RunJournal journal(run_folder);
        JobList table;
        table.assign({{{"serial_no", "TV3100L031"}}, {{"serial_no", "TV3200L032"}}});
        journal.run_started({{"login_id", "tech01"}}, table, {0, 1});
        journal.row_started(0, "TV3100L031");
        journal.row_finished(0, "TV3100L031", RowResult::succeeded());
        journal.row_started(1, "TV3200L032");
    }
    const std::string journal = file_text(run_folder / "run.jsonl");

    auto second = start("second", folder);
    EXPECT_EQ(second->wait_for_exit(kStartMs), kExitWorkingFolderInUse);
    const nlohmann::json refused = report("second");
    const std::string expected_text = "Tavno 자동화 GUI가 이 작업 폴더에서 이미 실행 중입니다.\n" +
                                      fs::canonical(folder).string();
    EXPECT_EQ(refused["boxes"],
              nlohmann::json::array({{{"title", "이미 실행 중"}, {"text", expected_text}}}));
    EXPECT_FALSE(refused.value("shown", false)) << "the refused start showed its window";
    EXPECT_EQ(file_text(run_folder / "run.jsonl"), journal)
        << "the refused start wrote into the live run's journal";

    EXPECT_TRUE(first->running());
    EXPECT_EQ(lock_holder(folder), first->pid());
    EXPECT_TRUE(QTest::qWaitFor([&] { return report("first").value("raised", false); }, 5000))
        << "the first program's window did not come back to the front";
    EXPECT_TRUE(report("first")["boxes"].empty());

    EXPECT_EQ(first->terminate(kEndMs), 0);
    EXPECT_FALSE(fs::exists(folder / kWorkingFolderLockFile)) << "the end kept the folder's lock";
}

TEST_F(OneProgramPerFolder, TwoStartsAtOnceLeaveExactlyOneProgram) {
    // A double click taken twice: both programs reach the lock at about the same moment.
    auto one = start("one", folder);
    auto other = start("other", folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !one->running() || !other->running(); }, kStartMs))
        << "neither start was refused";
    const bool one_refused = !one->running();
    Program& refused = one_refused ? *one : *other;
    Program& kept = one_refused ? *other : *one;
    EXPECT_EQ(refused.wait_for_exit(0), kExitWorkingFolderInUse);
    EXPECT_EQ(report(one_refused ? "one" : "other")["boxes"][0]["title"], "이미 실행 중");
    ASSERT_TRUE(wait_until_shown(one_refused ? "other" : "one"));
    EXPECT_TRUE(kept.running());
    EXPECT_EQ(lock_holder(folder), kept.pid());
    EXPECT_EQ(kept.terminate(kEndMs), 0);
}

TEST_F(OneProgramPerFolder, ALockThatNoLiveProgramHoldsDoesNotCount) {
    // Each leaves a lock file in the folder; a program it needs alive meanwhile is handed back.
    struct LeftLock {
        const char* what;
        std::function<std::unique_ptr<Program>()> leave;
    };
    const std::vector<LeftLock> cases = {
        {"a program killed in the folder",
         [this] {
             auto killed = start("killed", folder);
             EXPECT_TRUE(wait_until_shown("killed"));
             killed->kill_now();
             EXPECT_NE(lock_holder(folder), 0) << "the kill took the lock file with it";
             return std::unique_ptr<Program>();
         }},
        // The killed program's pid given to a copy of the program in another folder since: the
        // lock names a live process of the same name.
        {"a killed program's pid now run by a copy in another folder",
         [this] {
             auto other = start("other", elsewhere);
             EXPECT_TRUE(wait_until_shown("other"));
             fs::copy_file(elsewhere / kWorkingFolderLockFile, folder / kWorkingFolderLockFile);
             return other;
         }},
        // The pid given to another program since: this test's own process.
        {"a killed program's pid now run by another program",
         [this] {
             const fs::path taken = elsewhere / kWorkingFolderLockFile;
             QLockFile lock(QString::fromStdString(taken.string()));
             EXPECT_TRUE(lock.tryLock(0));
             fs::copy_file(taken, folder / kWorkingFolderLockFile);
             return std::unique_ptr<Program>();
         }},
        // Killed between creating the file and writing into it.
        {"an empty lock file",
         [this] {
             std::ofstream(folder / kWorkingFolderLockFile);
             return std::unique_ptr<Program>();
         }},
    };
    for (const LeftLock& left : cases) {
        SCOPED_TRACE(left.what);
        const auto kept_alive = left.leave();
        ASSERT_TRUE(fs::exists(folder / kWorkingFolderLockFile));

        auto next = start("next", folder);
        ASSERT_TRUE(wait_until_shown("next")) << "the start after the left lock did not show";
        EXPECT_TRUE(report("next")["boxes"].empty());
        EXPECT_EQ(lock_holder(folder), next->pid());
        EXPECT_EQ(next->terminate(kEndMs), 0);
        if (kept_alive) {
            EXPECT_EQ(kept_alive->terminate(kEndMs), 0);
        }
        fs::remove(report_path("next"));
    }
}

TEST_F(OneProgramPerFolder, AFolderWhereNoLockCanBeMadeStillStartsTheProgramAndSaysSo) {
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto program = start("read-only", folder, /*as_plain_user=*/true);
    ASSERT_TRUE(wait_until_shown("read-only"));
    EXPECT_TRUE(report("read-only")["boxes"].empty());
    const auto logged = [&] {
        const std::string log = report("read-only").value("log", "");
        return log.find("작업 폴더 잠금 파일을 만들지 못함") != std::string::npos;
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 5000)) << report("read-only").value("log", "");
    EXPECT_FALSE(fs::exists(folder / kWorkingFolderLockFile));
    EXPECT_EQ(program->terminate(kEndMs), 0);
}
