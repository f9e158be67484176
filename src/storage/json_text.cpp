#include "storage/json_text.hpp"

#include <algorithm>
#include <stdexcept>

#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace tavno::storage {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnding = "\r\n";
#else
constexpr std::string_view kLineEnding = "\n";
#endif

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool is_utf8(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work, and notes errors, only when its result becomes a QString.
    const QString decoded = decoder.decode(QByteArrayView(text));
    return !decoder.hasError();
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The parser reports a byte offset; people count lines and characters.
std::string position_text(std::string_view text, std::size_t byte) {
    const std::string_view before = text.substr(0, std::min(byte > 0 ? byte - 1 : 0, text.size()));
    std::size_t line = 1;
    std::size_t column = 1;
    for (char c : before) {
        if (c == '\n') {
            ++line;
            column = 1;
        } else if (!is_utf8_continuation(c)) {
            ++column;
        }
    }
    return std::to_string(line) + "번째 줄 " + std::to_string(column) + "번째 글자";
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value) {
    // The dump escapes only the quotation mark, the backslash and control characters, so every
    // raw line break in it is one that the indentation put there.
    std::string text;
    for (char c : value.dump(2, ' ', false)) {
        if (c == '\n')
            text += kLineEnding;
        else
            text += c;
    }
    return text;
}

nlohmann::ordered_json parse_json_text(std::string_view text) {
    if (text.starts_with(kUtf8Bom))
        throw std::runtime_error(
            "JSON 형식이 아닙니다: 파일이 바이트 순서 표시(BOM)로 시작합니다. BOM 없는 UTF-8로 "
            "저장된 파일만 읽을 수 있습니다.");
    if (!is_utf8(text)) throw std::runtime_error("UTF-8 텍스트가 아닙니다.");
    check_json_limits(text);
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::parse_error& error) {
        throw std::runtime_error("JSON 형식이 올바르지 않습니다 (" +
                                 position_text(text, error.byte) + ").");
    } catch (const nlohmann::ordered_json::out_of_range&) {
        // 1e999 and the like: valid JSON, but no number a file of ours can hold. The parser's
        // own error is no runtime_error and would pass every catch of the loaders.
        throw std::runtime_error("JSON 형식이 올바르지 않습니다 (표현할 수 없을 만큼 큰 숫자).");
    }
}

}  // namespace tavno::storage
