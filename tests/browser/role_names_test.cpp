#include "browser/role_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavno::cdp::detail {
namespace {

// A name dropped here is never seen by the page: only a sure miss may be dropped.
TEST(RoleNames, OnlySureMissesAreDroppedBeforeThePageMatches) {
    struct Case {
        std::string name, query;
        bool may_match;
    };
    const std::vector<Case> cases = {
        {"Call List", "call list", true},
        {"My   Call\n List", "my call list", true},
        {"  Start Work  ", "start work", true},
        {"Start Work", "Call List", false},
        {"StartWork", "start work", false},
        {"자동계산 버튼", "자동계산", true},
        {"저장", "자동계산", false},
        {"Text 입력", "text  입력", true},
        // Case and white space that only the page knows how to fold: left to it.
        {"ÉCRAN", "écran", true},
        {"Key", "key", true},                         // KELVIN SIGN lowers to k
        {"Call\xC2\xA0List", "call list", true},      // no-break space
        {"저장\xE3\x80\x80버튼", "저장 버튼", true},  // ideographic space
        {"Start Work", "Ünknown", true},
        {std::string("\xFF\xFE"), "x", true},  // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(may_contain_name(c.name, c.query), c.may_match)
            << '"' << c.name << "\" / \"" << c.query << '"';
}

}  // namespace
}  // namespace tavno::cdp::detail
