#include "importers/text_decoding_platform.hpp"

#include <memory>
#include <stdexcept>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace tavno::text_decoding {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU 변환기를 열 수 없습니다: ") + name);
    return converter;
}

}  // namespace

bool is_valid_utf8(const std::string& bytes) {
    // Preflighting converts nothing but still rejects every ill-formed sequence: overlong
    // forms, surrogates and truncated characters alike.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

std::optional<std::string> cp949_to_utf8(const std::string& bytes) {
    // ICU's "cp949" is IBM's narrower table, which rejects Hangul such as 똠 that Windows
    // writes; "windows-949" is the Windows table itself.
    Converter source = open_converter("windows-949");
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    // Single bytes such as 0x80 and 0xFF become two or three UTF-8 bytes, so no fixed ratio of
    // the input fits every file: ICU measures the output first.
    const auto length = static_cast<int32_t>(bytes.size());
    const int32_t needed =
        ucnv_toAlgorithmic(UCNV_UTF8, source.get(), nullptr, 0, bytes.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;

    std::string text(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    ucnv_reset(source.get());
    const int32_t written = ucnv_toAlgorithmic(UCNV_UTF8, source.get(), text.data(), needed,
                                               bytes.data(), length, &status);
    if (U_FAILURE(status) || written != needed) return std::nullopt;
    return text;
}

}  // namespace tavno::text_decoding
