#pragma once
// Streaming XML parsing of package parts, by local names: producers differ in the namespace
// prefixes they write (x:c or c), and the strict and transitional formats differ in the
// namespaces themselves, but never in local names.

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

// The value of the attribute with this local name, or nullptr when the element has none.
const char* find_attribute(const char** attributes, std::string_view local_name);

// Parses the part as it is inflated, never holding it whole. Throws WorkbookError for XML that
// is not well formed or declares a document type (no part of a workbook has one, and entity
// declarations are how XML bombs work); exceptions from the handler pass through unchanged.
void parse_xml_part(const ZipPackage& package, const std::string& part, XmlPartHandler& handler);

}  // namespace tavno
