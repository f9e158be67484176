#pragma once
// What a page's box says, read the way a technician reads it: a question asked before anything
// is sent, an error the portal reports, or the portal's answer. The words that make each are one
// table each, here and nowhere else.

#include <string_view>

namespace tavno {

// A confirm, or any box that asks ("작업을 완료하시겠습니까?"): accepted, and never the answer.
bool dialog_asks(std::string_view type, std::string_view message);
// The portal says it did not do what was asked ("저장 중 오류가 발생했습니다.").
bool dialog_reports_error(std::string_view message);

}  // namespace tavno
