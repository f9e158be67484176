// Runs inside a throw-away Secret Service (scripts/with-test-keyring.sh).
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

// The account file lives in the working folder, which the fixture makes the test's own.
class Account : public AppFixture {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("TAVNO_TEST_KEYRING"), nullptr) << "run through with-test-keyring.sh";
        AppFixture::SetUp();
    }
};

TEST_F(Account, SavedAccountFillsBothFieldsAtTheNextStart) {
    click_button("계정 불러오기");
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("계정 파일 없음"));

    field("login_id")->setText(" tech01 ");
    field("login_password")->setText("비번 s3cret");
    click_button("계정 저장");

    const auto file = temp / "tavno_login_credentials.json";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "{\n  \"login_id\": \"tech01\"\n}");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // The next start loads the account silently.
    app.reset();
    root.reset();
    SetUpWindowOnly();
    // The keyring is asked once the window has shown.
    ASSERT_TRUE(wait_until([&] { return !field("login_id")->text().isEmpty(); }));
    EXPECT_EQ(field("login_id")->text(), QStringLiteral("tech01"));
    EXPECT_EQ(field("login_password")->text(), QStringLiteral("비번 s3cret"));
    pump_now();
    EXPECT_TRUE(log_messages().contains(QString::fromStdString("계정 불러오기: " + file.string())));
}
