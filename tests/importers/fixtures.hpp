#pragma once
// The fixture files are written by fixtures/make_text_fixtures.py and
// fixtures/make_workbook_fixtures.py and kept as bytes.

#include <string>

inline std::string fixture(const std::string& name) {
    return std::string(TAVNO_FIXTURES_DIR) + "/" + name;
}
