#pragma once
// Plain file access for tests, independent of the code under test.

#include <sys/stat.h>

#if defined(_WIN32)
#include <aclapi.h>
#include <windows.h>
#endif

#include <fstream>
#include <iterator>
#include <string>

namespace tavno::storage::testing {

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline mode_t permission_bits(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Text as the program writes it on this platform: lines end in CRLF on Windows.
inline std::string with_platform_line_ends(const std::string& text) {
#if defined(_WIN32)
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
#else
    return text;
#endif
}

#if defined(_WIN32)
// Whether the entry's access list lets no one in but the user this process runs as (and the
// system itself, which Wine adds when it derives a list from Unix permissions).
inline bool only_the_current_user_may_open(const std::wstring& entry) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(entry.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    alignas(TOKEN_USER) char user[256];
    DWORD size = sizeof user;
    bool only_user = list != nullptr &&
                     ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
                     ::GetTokenInformation(token, TokenUser, user, size, &size);
    if (token) ::CloseHandle(token);
    for (DWORD i = 0; only_user && i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(list, i, &ace)) return false;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        only_user = ::EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) ||
                    ::IsWellKnownSid(sid, WinLocalSystemSid);
    }
    ::LocalFree(descriptor);
    return only_user;
}
#endif

}  // namespace tavno::storage::testing
