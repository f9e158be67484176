#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app_fixture.hpp"
#include "shell/job_table_model.hpp"
#include "shell/job_table_view.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

QStringList texts_of_buttons(QWidget* parent) {
    QStringList texts;
    for (auto* button : parent->findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

}  // namespace

using MainWindow = AppFixture;

TEST_F(MainWindow, ShowsEveryBandFieldButtonAndHeading) {
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Tavno 자동화 GUI"));
    EXPECT_EQ(root->size(), QSize(1200, 820));

    QStringList frames;
    for (auto* box : root->findChildren<QGroupBox*>()) frames << box->title();
    EXPECT_EQ(frames,
              (QStringList{"로그인 / 실행 설정", "작업 목록 (리스트에서 직접 입력/수정)", "로그"}));

    EXPECT_EQ(texts_of_buttons(root.get()),
              (QStringList{"로그인(아이디/비번만 입력)", "스타트", "계정 저장", "계정 불러오기",
                           "설정 저장", "설정 불러오기", "세션 종료", "로그인 세션 저장",
                           "TXT 시리얼 불러오기", "엑셀 불러오기", "첨부파일3 PDF 선택",
                           "빈 행 추가", "선택 행 삭제", "선택 행 복사", "엑셀 샘플 다운로드",
                           "시간 자동분배 적용", "확인자 전체 적용", "미터확인", "예방점검"}));

    QStringList labels;
    for (auto* label : root->findChildren<QLabel*>()) labels << label->text();
    for (const char* expected :
         {"아이디", "비밀번호", "로그인 URL", "목록 URL", "일괄 시작시간", "일괄 완료시간",
          "총 이동시간(분)", "총 작업시간(분, 선택)", "확인자 일괄 입력",
          "로그인 버튼은 아이디/비밀번호만 자동 입력합니다. 문자/추가 인증/숫자 입력은 수동 진행",
          "한 번 클릭해서 직접 수정하세요. 방문목적은 위 버튼으로 전체 일괄 적용할 수 있습니다."})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;

    QStringList headings;
    for (int c = 0; c < app->jobs_model->columnCount(); ++c)
        headings << app->jobs_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings,
              (QStringList{"번호", "시리얼번호", "이동시간", "작업시작", "작업완료", "소요시간(분)",
                           "작업내용", "컬러미터", "흑백미터", "확인자", "결과"}));
    EXPECT_EQ(app->jobs_tree->horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(app->jobs_tree->horizontalHeader()->sectionSize(10), 240);
}

TEST_F(MainWindow, FieldsStartWithTheDefaultsAndFeedTheSettingsRecord) {
    EXPECT_EQ(app->vars.size(), 8u);
    EXPECT_EQ(app->bulk_vars.at("batch_start_time").get_text(), QStringLiteral("12:00"));
    EXPECT_EQ(app->bulk_vars.at("batch_end_time").get_text(), QStringLiteral("13:00"));
    EXPECT_EQ(app->bulk_vars.at("batch_total_move_min").get_text(), QStringLiteral("60"));
    EXPECT_EQ(app->bulk_vars.at("batch_total_work_min").get_text(), QString());

    const ConfigRecord config = app->_get_config();
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"login_id", "login_password", "login_url",
                                              "call_list_url", "slow_mo_ms", "default_timeout_ms",
                                              "headless", "dry_run"}));
    EXPECT_EQ(config["login_url"], DEFAULT_CONFIG()["login_url"]);
    EXPECT_EQ(config["slow_mo_ms"], 0);
    EXPECT_EQ(config["default_timeout_ms"], 15000);
    EXPECT_EQ(config["headless"], false);
    EXPECT_EQ(config["dry_run"], true);

    app->vars.at("default_timeout_ms").set_text(QStringLiteral("1.5"));
    EXPECT_THROW(app->_get_config(), std::runtime_error);
}

TEST_F(MainWindow, PasswordShowsOneStarPerCharacter) {
    auto* password = root->findChild<QLineEdit*>(QStringLiteral("login_password"));
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password, QStringLiteral("pw12"));
    EXPECT_EQ(app->vars.at("login_password").get_text(), QStringLiteral("pw12"));
    EXPECT_EQ(password->displayText(), QStringLiteral("****"));
}

TEST_F(MainWindow, RefreshKeepsTheSelectedPositionWhenItStillExists) {
    std::vector<JobRecord> four(4, JobRecord::object());
    set_jobs(four);
    EXPECT_FALSE(app->selected_job_index.has_value());
    app->jobs_tree->selectRow(3);
    EXPECT_EQ(app->selected_job_index, 3);

    set_jobs(std::vector<JobRecord>(2, JobRecord::object()));
    EXPECT_FALSE(app->selected_job_index.has_value());
    set_jobs(std::vector<JobRecord>(10, JobRecord::object()));
    EXPECT_FALSE(app->selected_job_index.has_value());

    app->jobs_tree->selectRow(3);
    set_jobs(std::vector<JobRecord>(10, JobRecord::object()));
    EXPECT_EQ(app->selected_job_index, 3);
    EXPECT_EQ(app->jobs_model->index(0, 0).data().toInt(), 1);
}

TEST_F(MainWindow, LogPaneUsesAMonospaceFaceAndIsReadOnly) {
    EXPECT_TRUE(app->log_text->isReadOnly());
    EXPECT_EQ(app->log_text->font().pointSize(), 9);
    EXPECT_EQ(app->log_text->font().families().front(), QStringLiteral("Consolas"));
}
