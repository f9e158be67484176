// Any bytes as a serial text file: decoded as UTF-8 or code page 949 or refused, never more. The
// decoder is held against ICU itself: bytes that ICU converts from the Windows Korean table
// without complaint must be decoded, and what comes out must be UTF-8 with serials of the shape
// the rule gives.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "importers/text_decoding.hpp"
#include "jobs/serial_tokens.hpp"

namespace {

bool is_utf8(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

bool icu_reads_as_windows_949(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-949", &status);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_toUChars(converter, nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(converter);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

bool is_serial(const std::string& token) {
    if (token.size() < 8) return false;
    for (char c : token)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> text = tavno::decode_utf8_or_cp949(bytes);
    if (!text) {
        if (is_utf8(bytes) || icu_reads_as_windows_949(bytes)) std::abort();
        return 0;
    }
    if (!is_utf8(*text)) std::abort();
    if (is_utf8(bytes) && *text != bytes) std::abort();

    tavno::SerialList serials;
    serials.add_from_text(*text);
    for (const std::string& serial : serials.serials())
        if (!is_serial(serial)) std::abort();
    if (tavno::extract_serials_from_text(*text) != serials.serials()) std::abort();
    return 0;
}
