/*
 * Keeps the remembered account in two places: the login id in a small JSON file, the password in a
 * CredentialStore under that id. Saving checks the input, writes the file and then the store, and
 * throws a Refusal at the first step that fails. Loading reads the file first, because the id in
 * it is the key for the store lookup, and gathers fields, log lines and at most one refusal in an
 * AccountLoad for the caller to act on. A password found in the file itself wins over the store's
 * and is moved there on the way.
 */
#include "storage/account_file.hpp"

#include <filesystem>
#include <stdexcept>

#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "jobs/config_record.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"
#include "storage/json_text.hpp"
#include "storage/whole_file.hpp"

namespace tavno::storage {

namespace {

// The file holds one login id; anything larger is not an account file of ours.
constexpr std::size_t kMaxAccountFileBytes = std::size_t{64} << 10;

nlohmann::ordered_json read_account_document(const std::string& path) {
    nlohmann::ordered_json document = parse_json_text(read_whole_file(path, kMaxAccountFileBytes));
    // An array or a bare number is valid JSON too. Turning it away here lets the callers find and
    // erase members by key, and as a runtime_error it reaches load_account's own handler.
    if (!document.is_object())
        throw std::runtime_error("계정 파일의 최상위 값이 JSON 객체가 아닙니다.");
    return document;
}

// A missing key gives a JSON null. The result is a copy, so it stays usable after load_account has
// moved the document away.
nlohmann::ordered_json member(const nlohmann::ordered_json& document, const std::string& key) {
    const auto found = document.find(key);
    return found == document.end() ? nlohmann::ordered_json() : *found;
}

// A store or file problem that still lets the account load: a box when loud, a log line when
// silent.
void report(AccountLoad& load, bool silent, const std::string& title, const std::string& text) {
    // A log line has no place for the title. One load comes here at most once, so no earlier
    // refusal is overwritten.
    if (silent)
        load.log_messages.push_back(text);
    else
        load.refusal = Refusal(Refusal::Kind::warning, title, text);
}

// An older tool kept the password in the account file. It leaves the file only once the
// store holds it, so a failure on the way loses nothing.
void move_password_to_store(nlohmann::ordered_json document, const std::string& path,
                            const AccountFields& fields, bool silent, CredentialStore& store,
                            AccountLoad& load) {
    try {
        // When this throws, the file is untouched; when the rewrite below throws, the store
        // already has the password.
        store.store(fields.login_id, fields.login_password);
        // Only this member goes: whatever else the older file held is written back with the id.
        document.erase("login_password");
        replace_file(path, json_text(document), FileAccess::owner_only);
        load.log_messages.push_back(
            "계정 파일에 있던 비밀번호를 자격 증명 저장소로 옮기고 파일에서 지웠습니다.");
    } catch (const std::runtime_error& error) {
        report(load, silent, "비밀번호 옮기기 실패",
               "계정 파일의 비밀번호를 자격 증명 저장소로 옮기지 못했습니다: " +
                   std::string(error.what()));
    }
}

}  // namespace

std::string credentials_file_path() {
    // A working directory that has vanished must not stop the start: the bare name then fails
    // to open like any missing file.
    std::error_code ignored;
    // On an error this overload returns an empty path, and joining the name to that gives the name
    // alone.
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    return utf8_text(folder / CREDENTIALS_STORE_FILE);
}

void save_account(const std::string& path, const std::string& login_id,
                  const std::string& login_password, CredentialStore& store) {
    // The same trimmed id goes into the file and serves as the store's key, so that the id read
    // back later finds the password. The password is only tested for being empty: one made of
    // spaces is accepted.
    const std::string id = trimmed(login_id);
    if (id.empty() || login_password.empty())
        throw Refusal(Refusal::Kind::warning, "입력 필요",
                      "아이디/비밀번호를 입력한 뒤 저장하세요.");
    try {
        replace_file(path, json_text(nlohmann::ordered_json{{"login_id", id}}),
                     FileAccess::owner_only);
    } catch (const std::runtime_error& error) {
        throw Refusal(
            Refusal::Kind::error, "계정 저장 실패",
            "계정 파일을 저장하지 못했습니다: " + std::string(error.what()) + "\n" + path);
    }
    // Handled apart from the file, with its own text: by now the id is written, and the user has
    // to learn that only the password is missing.
    try {
        store.store(id, login_password);
    } catch (const CredentialStoreError& error) {
        throw Refusal(Refusal::Kind::error, "계정 저장 실패",
                      "아이디는 계정 파일에 저장했지만 비밀번호는 자격 증명 저장소에 저장하지 "
                      "못했습니다.\n" +
                          std::string(error.what()));
    }
}

std::string account_saved_line(const std::string& path) { return "계정 저장: " + path; }

AccountLoad load_account(const std::string& path, bool silent, CredentialStore& store) {
    AccountLoad load;
    // Told apart from a file that exists but cannot be read, which gets an error below. In silent
    // mode the caller receives a load with nothing set.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        if (!silent)
            load.refusal = Refusal(Refusal::Kind::warning, "계정 파일 없음",
                                   "저장된 계정 파일이 없습니다.\n" + path);
        return load;
    }
    nlohmann::ordered_json document;
    try {
        document = read_account_document(path);
    } catch (const std::runtime_error& error) {
        if (silent)
            load.log_messages.push_back("계정 자동 불러오기 실패: " + std::string(error.what()));
        else
            load.refusal = Refusal(Refusal::Kind::error, "계정 불러오기 실패", error.what());
        return load;
    }

    AccountFields fields{value_text(member(document, "login_id")), {}};
    if (const auto file_password = member(document, "login_password"); !is_blank(file_password)) {
        fields.login_password = value_text(file_password);
        // Without an id the password still fills its field but stays in the file, as the store
        // would have no key for it. The field is set before the move, so a failed move still hands
        // the password to the caller.
        if (!fields.login_id.empty())
            move_password_to_store(std::move(document), path, fields, silent, store, load);
    } else if (!fields.login_id.empty()) {
        try {
            // An id without a stored secret is no error: the password stays empty and nothing is
            // reported.
            fields.login_password = store.lookup(fields.login_id).value_or("");
        } catch (const CredentialStoreError& error) {
            report(load, silent, "비밀번호 불러오기 실패",
                   "저장된 비밀번호를 자격 증명 저장소에서 불러오지 못했습니다: " +
                       std::string(error.what()));
        }
    }
    // Set even after a store problem was reported, so the id is filled in along with the warning.
    load.fields = std::move(fields);
    load.log_messages.push_back("계정 불러오기: " + path);
    return load;
}

}  // namespace tavno::storage
