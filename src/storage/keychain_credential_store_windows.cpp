/*
 * Keeps each password as a generic credential through direct Credential Manager calls, without
 * jobs or an event loop. The three operations all build the entry's name with target_name(), so
 * lookup() and remove() find what store() wrote. Names go from UTF-8 to UTF-16 through wide(),
 * while the secret is stored as its raw bytes and comes back byte for byte. A missing entry is an
 * ordinary outcome for lookup() and remove(); other errors end in a CredentialStoreError.
 */
#include "storage/keychain_credential_store.hpp"

#include <optional>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

namespace tavno::storage {

namespace {

// Windows' Credential Manager answers at once and shows no prompt of its own: a generic
// credential per login id, named "tavno-automation/<id>", kept for this user on this PC.

// The limit of Windows 7 and later; MinGW's headers still give the older 512.
constexpr std::size_t kLargestSecret = 5 * 512;

std::wstring wide(std::string_view utf8) {
    // The conversion call rejects a length of zero, which would then be reported as an id that
    // cannot be converted.
    if (utf8.empty()) return {};
    // This call only measures, the next one fills. The flag makes malformed UTF-8 fail instead of
    // turning into replacement characters, which could give two different ids the same name. With
    // an explicit length no terminator is counted: the 3 bytes of "홍" give a size of 1.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        throw CredentialStoreError("로그인 아이디를 자격 증명 이름으로 바꿀 수 없습니다");
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          text.data(), size);
    return text;
}

std::wstring target_name(const std::string& account) {
    return wide(KeychainCredentialStore::kService) + L"/" + wide(account);
}

CredentialStoreError failure(std::string_view what, DWORD error) {
    std::string text = "자격 증명 저장소 오류: " + std::string(what) + " (Windows 오류 " +
                       std::to_string(error) + ")";
    // The session is at fault here and not the single operation, so the caller's wording is
    // replaced; the code stays in the text.
    if (error == ERROR_NO_SUCH_LOGON_SESSION)
        text =
            "자격 증명 저장소를 쓸 수 없습니다: 이 로그온 세션에는 자격 증명 관리자가 "
            "없습니다 (Windows 오류 " +
            std::to_string(error) + ")";
    return CredentialStoreError(text);
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds reply_timeout)
    : reply_timeout_(reply_timeout) {}

void KeychainCredentialStore::store(const std::string& account, const std::string& secret) {
    // Counted in bytes, not characters: the limit of 2560 holds 853 Hangul syllables at three
    // UTF-8 bytes each.
    if (secret.size() > kLargestSecret)
        throw CredentialStoreError("비밀번호가 너무 깁니다: 자격 증명 관리자는 " +
                                   std::to_string(kLargestSecret) + "바이트까지 저장합니다");
    // The structure below only points at the name, the user and the blob, and through non-const
    // pointers, so all three are local copies that live until CredWriteW returns.
    std::wstring name = target_name(account);
    std::wstring user = wide(account);
    std::vector<BYTE> blob(secret.begin(), secret.end());
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
    // The entry outlives the logon session but does not roam to the user's other computers.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // An entry of the same name and type is overwritten, which is how a changed password replaces
    // the earlier one.
    const bool written = ::CredWriteW(&credential, 0);
    // Read before any further call can change the thread's last error.
    const DWORD error = ::GetLastError();
    ::SecureZeroMemory(blob.data(), blob.size());
    if (!written) throw failure("저장할 수 없습니다", error);
}

std::optional<std::string> KeychainCredentialStore::lookup(const std::string& account) {
    CREDENTIALW* credential = nullptr;
    if (!::CredReadW(target_name(account).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_FOUND) return std::nullopt;
        throw failure("읽을 수 없습니다", error);
    }
    const auto* bytes = reinterpret_cast<const char*>(credential->CredentialBlob);
    // The blob has no terminator, so its size sets the end. The copy has to come before CredFree,
    // which releases these bytes.
    std::string secret(bytes, bytes + credential->CredentialBlobSize);
    ::CredFree(credential);
    return secret;
}

void KeychainCredentialStore::remove(const std::string& account) {
    if (!::CredDeleteW(target_name(account).c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = ::GetLastError();
        // An entry that is already gone counts as removed.
        if (error != ERROR_NOT_FOUND) throw failure("지울 수 없습니다", error);
    }
}

}  // namespace tavno::storage
