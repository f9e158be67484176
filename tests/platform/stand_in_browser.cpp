// A stand-in for Chrome on Windows, where no real browser can run in our tests: it finds its
// pipe the way Chrome does (--remote-debugging-io-pipes=<read>,<write>, inherited handles),
// speaks enough of the protocol for a launch, contexts, cookies and events, and starts a child
// of its own so that the tests can see a whole process tree end.
//
// It writes what it saw into stand-in.json in its --user-data-dir: its process id, its child's,
// its arguments as the C runtime splits them, and whether the handle named by the environment
// variable TAVNO_STAND_IN_PROBE reached it (it must not: only the pipe is inherited).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                          nullptr, nullptr);
    return text;
}

std::wstring value_of(const std::vector<std::wstring>& args, const std::wstring& name) {
    for (const auto& a : args)
        if (a.rfind(name, 0) == 0) return a.substr(name.size());
    return {};
}

bool probe_reached_us() {
    wchar_t value[64];
    const DWORD n = ::GetEnvironmentVariableW(L"TAVNO_STAND_IN_PROBE", value, 64);
    if (n == 0 || n >= 64) return false;
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(value)));
    DWORD flags = 0;
    return ::GetHandleInformation(h, &flags) != 0;
}

PROCESS_INFORMATION start_child() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --stand-in-child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                     &startup, &child);
    return child;
}

class Pipe {
  public:
    Pipe(HANDLE in, HANDLE out) : in_(in), out_(out) {}
    bool next(Json& message) {
        for (;;) {
            if (auto nul = buffer_.find('\0'); nul != std::string::npos) {
                message = Json::parse(buffer_.substr(0, nul), nullptr, false);
                buffer_.erase(0, nul + 1);
                return true;
            }
            char chunk[4096];
            DWORD n = 0;
            if (!::ReadFile(in_, chunk, sizeof chunk, &n, nullptr) || n == 0) return false;
            buffer_.append(chunk, n);
        }
    }
    void send(const Json& message) {
        std::string text = message.dump();
        text.push_back('\0');
        DWORD written = 0;
        ::WriteFile(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

  private:
    HANDLE in_, out_;
    std::string buffer_;
};

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv + 1, argv + argc);
    ::LocalFree(argv);
    if (!args.empty() && args.front() == L"--stand-in-child") {
        ::Sleep(INFINITE);
        return 0;
    }

    const std::wstring pipes = value_of(args, L"--remote-debugging-io-pipes=");
    const auto comma = pipes.find(L',');
    if (comma == std::wstring::npos) return 2;
    HANDLE in =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(pipes.substr(0, comma))));
    HANDLE out =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(pipes.substr(comma + 1))));

    const PROCESS_INFORMATION child = start_child();
    Json report = Json::object();
    report["pid"] = ::GetCurrentProcessId();
    report["child_pid"] = child.dwProcessId;
    report["probe_inherited"] = probe_reached_us();
    report["args"] = Json::array();
    for (const auto& a : args) report["args"].push_back(narrow(a));
    {
        const std::wstring profile = value_of(args, L"--user-data-dir=");
        std::ofstream(std::wstring(profile + L"\\stand-in.json").c_str()) << report.dump();
    }

    Pipe pipe(in, out);
    Json cookies = Json::array();
    int contexts = 0;
    for (Json message; pipe.next(message);) {
        if (message.is_discarded()) continue;
        const std::string method = message.value("method", "");
        const Json params = message.value("params", Json::object());
        Json reply = {{"id", message["id"]}, {"result", Json::object()}};
        if (message.contains("sessionId")) reply["sessionId"] = message["sessionId"];
        if (method == "Browser.getVersion") {
            reply["result"] = {{"product", "StandIn/1.0"}, {"protocolVersion", "1.3"}};
        } else if (method == "Target.createBrowserContext") {
            reply["result"] = {{"browserContextId", "context-" + std::to_string(++contexts)}};
        } else if (method == "Target.disposeBrowserContext") {
        } else if (method == "Storage.setCookies") {
            cookies = params.value("cookies", Json::array());
        } else if (method == "Storage.getCookies") {
            reply["result"] = {{"cookies", cookies}};
        } else if (method == "StandIn.emit") {
            // Events first, then the reply: the caller must see them while it waits.
            for (int i = 0; i < params.value("count", 1); ++i)
                pipe.send({{"method", "StandIn.event"},
                           {"sessionId", params.value("sessionId", "")},
                           {"params", {{"seq", i}}}});
        } else if (method == "Browser.close") {
            pipe.send(reply);
            ::TerminateProcess(child.hProcess, 0);
            return 0;
        } else {
            reply.erase("result");
            reply["error"] = {{"code", -32601}, {"message", "'" + method + "' wasn't found"}};
        }
        pipe.send(reply);
    }
    return 0;
}
