/*
 * Feeds a package part to expat chunk by chunk and passes its events to a handler under local
 * names. The callbacks and the feeding loop share one ParseState, which counts elements and holds
 * the first exception raised in a callback. That exception stops the parser and is rethrown once
 * control is back in C++ code.
 */
#include "xml_part_parser.hpp"

#include <exception>
#include <memory>

#include <expat.h>

#include "importers/workbook_error.hpp"
#include "importers/zip_package.hpp"

namespace tavno {

namespace {

// Expat joins namespace and name as "uri|name". The character cannot occur in an XML name, so
// cutting at the last one is right even if the URI contains it.
constexpr char kNamespaceSeparator = '|';

// Expat is C: an exception must not unwind through it, so it waits here until XML_Parse returns.
struct ParseState {
    XML_Parser parser;
    const std::string& part;
    XmlPartHandler& handler;
    std::exception_ptr failure;
    std::size_t elements = 0;

    template <typename Action>
    void guarded(Action action) {
        // Expat may still deliver some callbacks after being stopped; they must neither reach the
        // handler nor replace the first failure.
        if (failure) return;
        try {
            action();
        } catch (...) {
            failure = std::current_exception();
            // XML_FALSE makes the stop final, so XML_Parse returns an error and feed() gets to
            // rethrow.
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    state->guarded([&] {
        if (++state->elements > kMaxPartElements)
            throw WorkbookError(state->part +
                                " 부분의 XML 요소가 2,500,000개를 넘습니다. 손상되었거나 "
                                "악의적으로 만든 파일일 수 있습니다.");
        state->handler.on_start(local_name_of(name), attributes);
    });
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    auto* state = static_cast<ParseState*>(data);
    state->guarded([&] { state->handler.on_end(local_name_of(name)); });
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto* state = static_cast<ParseState*>(data);
    // Expat may split one run of text over several calls, so handlers have to accumulate it.
    state->guarded([&] { state->handler.on_text(std::string_view(text, size_t(length))); });
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* state = static_cast<ParseState*>(data);
    state->guarded(
        [&] { throw WorkbookError(state->part + " 부분에 문서 형식 선언(DOCTYPE)이 있습니다."); });
}

}  // namespace

std::string_view local_name_of(const char* expanded_name) {
    std::string_view name(expanded_name);
    const size_t separator = name.rfind(kNamespaceSeparator);
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

const char* find_attribute(const char** attributes, std::string_view local_name) {
    for (; attributes[0]; attributes += 2)
        if (local_name_of(attributes[0]) == local_name) return attributes[1];
    return nullptr;
}

void parse_xml_part(const ZipPackage& package, const std::string& part, XmlPartHandler& handler) {
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS(nullptr, kNamespaceSeparator), &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    // Expat keeps a bare pointer to this state, which therefore has to live as long as parsing
    // goes on.
    ParseState state{parser.get(), part, handler, nullptr};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);

    const auto feed = [&](std::string_view chunk, bool last) {
        if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), last) ==
            XML_STATUS_OK)
            return;
        // This comes before the XML error, because a stop made by guarded() would otherwise be
        // reported as damaged XML.
        if (state.failure) std::rethrow_exception(state.failure);
        throw WorkbookError(part + " 부분의 XML이 손상되었습니다 (" +
                            std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                            "행: " + XML_ErrorString(XML_GetErrorCode(parser.get())) + ").");
    };
    package.read(part, [&](std::string_view chunk) { feed(chunk, false); });
    // The empty last chunk tells expat that the input has ended; only then can it report a
    // document that is cut off or has no root element.
    feed({}, true);
}

}  // namespace tavno
