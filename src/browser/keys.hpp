#pragma once

#include <string>

namespace tavno::cdp::detail {

struct KeyDefinition {
    std::string key;   // KeyboardEvent.key
    std::string code;  // KeyboardEvent.code
    int key_code = 0;  // Windows virtual key code
    std::string text;  // text the key produces, empty for none
};

// "Enter", "Tab", "PageDown", … or a single character; throws Error for an unknown name.
KeyDefinition key_definition(const std::string& name);

}  // namespace tavno::cdp::detail
