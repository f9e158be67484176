#pragma once

// The browser sends binary data (screenshots) as base64 text.

#include <string>
#include <string_view>

namespace tavno::cdp::detail {

// Throws cdp::Error on a character outside the standard alphabet or a length that does not fit.
std::string decode_base64(std::string_view text);

}  // namespace tavno::cdp::detail
