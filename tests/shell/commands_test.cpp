#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "portal/tavno_automation.hpp"
#include "shell/job_table_model.hpp"
#include "shell/job_table_view.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

const std::filesystem::path kFixtures = TAVNO_IMPORTER_FIXTURES;

std::vector<std::string> serials_of(const JobList& jobs) {
    std::vector<std::string> serials;
    for (size_t i = 0; i < jobs.size(); ++i) serials.push_back(jobs[i]["serial_no"]);
    return serials;
}

}  // namespace

class Commands : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        temp = std::filesystem::temp_directory_path() /
               ("tavno-shell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(temp);
    }
    void TearDown() override {
        AppFixture::TearDown();
        std::filesystem::remove_all(temp);
    }

    std::filesystem::path temp;
};

TEST_F(Commands, BulkButtonsChangeOnlyRowsWithASerial) {
    set_jobs({{{"serial_no", "A0000001"}}, {{"serial_no", ""}}, {{"serial_no", "B0000002"}}});
    app->bulk_vars.at("batch_start_time").set_text("23:30");
    app->bulk_vars.at("batch_end_time").set_text("00:30");
    click_button("시간 자동분배 적용");
    EXPECT_EQ(app->jobs[0]["arr_time"], "23:30");
    EXPECT_EQ(app->jobs[0]["job_fin_time"], "00:00");
    EXPECT_EQ(app->jobs[0]["mov_time"], "60");
    EXPECT_EQ(app->jobs[1]["arr_time"], "");
    EXPECT_EQ(app->jobs[2]["arr_time"], "00:00");
    EXPECT_EQ(app->jobs[2]["job_fin_time"], "00:30");
    EXPECT_EQ(app->jobs[2]["mov_time"], "0");

    app->bulk_vars.at("batch_total_work_min").set_text("-10");
    const JobRecord before = app->jobs[0];
    click_button("시간 자동분배 적용");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("입력 오류"));
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("분 값은 0 이상이어야 합니다."));
    EXPECT_EQ(app->jobs[0], before);

    // The confirmer follows the field keystroke by keystroke.
    auto* confirmer = root->findChild<QLineEdit*>(QStringLiteral("batch_confirmer"));
    type_text(confirmer, QStringLiteral(" 김철"));
    EXPECT_EQ(app->jobs[0]["confirmer"], "김철");
    EXPECT_EQ(app->jobs[2]["confirmer"], "김철");
    EXPECT_EQ(app->jobs[1]["confirmer"], "");

    click_button("예방점검");
    EXPECT_EQ(app->jobs[0]["p_code"], "RAS005");
    EXPECT_EQ(app->jobs[1]["p_code"], "RAE020");

    app->_drain_logs();
    EXPECT_TRUE(log_messages().contains(QStringLiteral("방문목적 전체 적용: 예방점검 (2건)")));
}

TEST_F(Commands, EmptyListWarnsForConfirmerVisitTypeAndStart) {
    auto* confirmer = root->findChild<QLineEdit*>(QStringLiteral("batch_confirmer"));
    type_text(confirmer, QStringLiteral("이"));
    EXPECT_TRUE(prompts->boxes.empty()) << "the live confirmer stays quiet";
    click_button("확인자 전체 적용");
    click_button("미터확인");
    click_button("스타트");
    ASSERT_EQ(prompts->boxes.size(), 3u);
    for (const auto& box : prompts->boxes) {
        EXPECT_EQ(box.title, QStringLiteral("작업 없음"));
        EXPECT_EQ(box.text, QStringLiteral("작업 목록이 비어 있습니다."));
    }
}

TEST_F(Commands, SerialFilesAndWorkbooksFillTheList) {
    set_jobs({{{"serial_no", "CD34567890"}, {"confirmer", "남길사람"}}});
    prompts->files_answers.push_back(
        {QString::fromStdString((kFixtures / "serials_cp949.txt").string())});
    click_button("TXT 시리얼 불러오기");
    ASSERT_TRUE(prompts->boxes.empty()) << prompts->boxes[0].text.toStdString();
    ASSERT_FALSE(app->jobs.empty());
    const auto serials = serials_of(app->jobs);
    const auto kept = std::find(serials.begin(), serials.end(), "CD34567890");
    ASSERT_NE(kept, serials.end());
    EXPECT_EQ(app->jobs[static_cast<size_t>(kept - serials.begin())]["confirmer"], "남길사람");

    const auto sample = temp / "tavno_meter_sample";
    prompts->file_answers.push_back(QString::fromStdString(sample.string()));
    click_button("엑셀 샘플 다운로드");
    ASSERT_TRUE(std::filesystem::exists(sample.string() + ".xlsx"))
        << "the default extension is added";

    prompts->file_answers.push_back(QString::fromStdString(sample.string() + ".xlsx"));
    click_button("엑셀 불러오기");
    ASSERT_TRUE(prompts->boxes.empty()) << prompts->boxes[0].text.toStdString();
    EXPECT_EQ(app->jobs.size(), 3u) << "the sample loads back as its three rows";

    const auto before = app->jobs.records();
    prompts->file_answers.push_back(
        QString::fromStdString((kFixtures / "not_a_zip.xlsx").string()));
    click_button("엑셀 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("엑셀 열기 실패"));
    EXPECT_EQ(app->jobs.records(), before) << "a broken file changes nothing";
}

TEST_F(Commands, DefaultPdfFillsBlankAttachmentThree) {
    set_jobs({{{"serial_no", "A0000001"}}, {{"serial_no", "B0000002"}, {"file3", "/own.pdf"}}});
    prompts->file_answers.push_back(QStringLiteral("/docs/기본.pdf"));
    click_button("첨부파일3 PDF 선택");
    EXPECT_EQ(app->jobs[0]["file3"], "/docs/기본.pdf");
    EXPECT_EQ(app->jobs[1]["file3"], "/own.pdf");
    click_button("빈 행 추가");
    EXPECT_EQ(app->jobs[2]["file3"], "/docs/기본.pdf");
}

TEST_F(Commands, SettingsFileRoundTripAndRefusal) {
    set_jobs({{{"serial_no", "A0000001"}, {"custom", 7}},
              {{"serial_no", "B0000002"}},
              {{"serial_no", "C0000003"}}});
    app->vars.at("login_id").set_text("tech01");
    app->vars.at("login_password").set_text("pw");
    const auto file = temp / "설정.json";
    prompts->file_answers.push_back(QString::fromStdString(file.string()));
    click_button("설정 저장");
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("pw\""), std::string::npos) << "no password in the settings file";

    app->vars.at("login_id").set_text("other");
    set_jobs({});
    prompts->file_answers.push_back(QString::fromStdString(file.string()));
    click_button("설정 불러오기");
    EXPECT_EQ(app->vars.at("login_id").get_text(), QStringLiteral("tech01"));
    ASSERT_EQ(app->jobs.size(), 3u);
    EXPECT_EQ(app->jobs[0]["custom"], 7);

    const auto broken = temp / "broken.json";
    std::ofstream(broken) << R"({"config": [], "jobs": []})";
    prompts->file_answers.push_back(QString::fromStdString(broken.string()));
    click_button("설정 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(app->jobs.size(), 3u) << "a refused file changes nothing";
}

TEST_F(Commands, StartClearsResultsAndAResultFollowsItsRow) {
    set_jobs({{{"serial_no", "A0000001"}, {"result_msg", "성공"}},
              {{"serial_no", "B0000002"}},
              {{"serial_no", "C0000003"}}});
    click_button("스타트");
    EXPECT_EQ(app->jobs[0]["result_msg"], "");
    // No browser and no session file here: the run ends at once with the worker's error line.
    ASSERT_TRUE(wait_until([&] {
        app->_drain_logs();
        return log_messages().contains(
            QStringLiteral("오류: 저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 "
                           "저장'을 눌러주세요."));
    }));

    // A run reports rows by their place in the list it was given; meanwhile the first row is
    // deleted and a blank row added.
    app->running_rows->set(app->jobs.ids());
    app->jobs_tree->selectRow(0);
    click_button("선택 행 삭제");
    click_button("빈 행 추가");
    app->automation->report_job_result(0, false, "실패: 시리얼 A 항목(Start Work) 찾기 실패");
    app->automation->report_job_result(2, true, "성공");
    app->_drain_logs();
    ASSERT_EQ(app->jobs.size(), 3u);
    EXPECT_EQ(app->jobs[0]["result_msg"], "") << "B0000002 received nothing";
    EXPECT_EQ(app->jobs[1]["serial_no"], "C0000003");
    EXPECT_EQ(app->jobs[1]["result_msg"], "성공");
    EXPECT_EQ(app->jobs[2]["result_msg"], "") << "the new row is not the deleted one";
}
