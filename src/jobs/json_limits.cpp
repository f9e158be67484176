#include "jobs/json_limits.hpp"

#include <stdexcept>
#include <string>

namespace tavno {

// Counted on the text itself: the parser is iterative, but copying or writing a value recurses
// once per level, and a file of millions of empty containers would become gigabytes of them. A
// comma or an opening bracket starts a value; the count is exact enough for a limit, and a tight
// loop over the bytes costs far less than a parse.
void check_json_limits(std::string_view text) {
    std::size_t depth = 0;
    std::size_t values = 1;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw std::runtime_error("JSON의 중첩이 " + std::to_string(kMaxJsonDepth) +
                                         "단계를 넘습니다. 손상되었거나 악의적으로 만든 파일일 수 "
                                         "있습니다.");
            ++values;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        } else if (c == ',') {
            ++values;
        }
        if (values > kMaxJsonValues)
            throw std::runtime_error(
                "JSON 값이 4,000,000개를 넘습니다. 손상되었거나 악의적으로 "
                "만든 파일일 수 있습니다.");
    }
}

}  // namespace tavno
