#pragma once
// Streaming XML parsing of package parts, by local names: producers differ in the namespace
// prefixes they write (x:c or c), and the strict and transitional formats differ in the
// namespaces themselves, but never in local names.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavno {

class ZipPackage;

class XmlPartHandler {
  public:
    virtual ~XmlPartHandler() = default;
    // attributes: name, value, name, value, ..., nullptr, as expat gives them.
    virtual void on_start(std::string_view local_name, const char** attributes) = 0;
    virtual void on_end(std::string_view local_name) = 0;
    virtual void on_text(std::string_view text) = 0;
};

// The cells of the largest sheet we read, each with its value, and its rows. Parsing costs a
// fraction of a microsecond per element however small it is, and a compressed part of millions
// of tiny elements would otherwise keep the window busy for half a minute.
inline constexpr std::size_t kMaxPartElements = 2'500'000;

// The name without its namespace, as the handlers receive element names.
std::string_view local_name_of(const char* expanded_name);

// The value of the attribute with this local name, or nullptr when the element has none.
const char* find_attribute(const char** attributes, std::string_view local_name);

// Parses the part as it is inflated, never holding it whole. Throws WorkbookError for XML that
// is not well formed, declares a document type (no part of a workbook has one, and entity
// declarations are how XML bombs work) or holds more than kMaxPartElements elements;
// exceptions from the handler pass through unchanged.
void parse_xml_part(const ZipPackage& package, const std::string& part, XmlPartHandler& handler);

}  // namespace tavno
