/*
 * Finds the active sheet, shared strings and styles by following relationships from the package
 * root to the workbook and from there to its parts. Each step parses one XML part into a handler
 * that collects what it needs: relationships first, then the workbook's sheet list, active tab and
 * date system. The active tab picks a sheet, the sheet's relationship id picks a target, and
 * resolve_part_name() has already turned that target into a name the package can look up.
 */
#include "workbook_parts.hpp"

#include <charconv>
#include <map>
#include <vector>

#include "importers/workbook_error.hpp"
#include "importers/xml_part_parser.hpp"
#include "importers/zip_package.hpp"

namespace tavno {

namespace {

// Workbooks hold a handful of sheets and parts; these bounds only stop a crafted file from
// making lists of millions.
constexpr size_t kMaxRelationships = 100'000;
constexpr size_t kMaxSheets = 10'000;

struct Relationship {
    std::string type;
    std::string part;
};

// Relationship ids of one part mapped to their types and resolved targets.
class RelationshipsHandler : public XmlPartHandler {
  public:
    explicit RelationshipsHandler(std::string source_part) : source_part_(std::move(source_part)) {}

    void on_start(std::string_view name, const char** attributes) override {
        if (name != "Relationship") return;
        const char* id = find_attribute(attributes, "Id");
        const char* type = find_attribute(attributes, "Type");
        const char* target = find_attribute(attributes, "Target");
        const char* mode = find_attribute(attributes, "TargetMode");
        // External targets lie outside the package, so they must not be resolved as part names.
        // Entries lacking an id, type or target are skipped rather than refused.
        if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
        if (relationships.size() == kMaxRelationships)
            throw WorkbookError(source_part_ + " 부분의 관계 정보가 100,000개를 넘습니다.");
        // Targets are resolved on the way in, so users of the map never see relative paths. A
        // repeated id keeps its last entry.
        relationships[id] = {type, resolve_part_name(source_part_, target)};
    }
    void on_end(std::string_view) override {}
    void on_text(std::string_view) override {}

    // The first target of a type; types differ between the strict and transitional formats
    // only in what precedes their last segment.
    std::string part_of_type(std::string_view last_segment) const {
        // The map iterates in string order of the ids, not in file order: with two parts of one
        // type, "rId10" is found before "rId2".
        for (const auto& [id, relationship] : relationships) {
            const std::string_view type = relationship.type;
            // The slash before the segment makes it a whole-segment match:
            // ".../relationships/styles" matches "styles", while a type ending in "/tableStyles"
            // or the bare word does not.
            if (type.ends_with(last_segment) && type.size() > last_segment.size() &&
                type[type.size() - last_segment.size() - 1] == '/')
                return relationship.part;
        }
        return {};
    }

    std::map<std::string, Relationship> relationships;

  private:
    std::string source_part_;
};

class WorkbookHandler : public XmlPartHandler {
  public:
    void on_start(std::string_view name, const char** attributes) override {
        if (name == "sheet") {
            if (sheets.size() == kMaxSheets)
                throw WorkbookError("통합문서의 시트가 10,000개를 넘습니다.");
            // Matching by local name finds the namespaced relationship id whatever its prefix; the
            // separate "sheetId" attribute does not match. A missing id becomes an empty string,
            // which fails later at the relationship lookup if this sheet is the active one.
            const char* id = find_attribute(attributes, "id");
            const char* sheet_name = find_attribute(attributes, "name");
            sheets.push_back({id ? id : "", sheet_name ? sheet_name : ""});
        } else if (name == "workbookView" && !seen_view_) {
            // Only the first view decides the active tab; later views are ignored even if the
            // first has no activeTab, which leaves the default of 0, the first sheet.
            seen_view_ = true;
            if (const char* tab = find_attribute(attributes, "activeTab")) {
                const std::string_view text(tab);
                auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), active_tab);
                // from_chars leaves the number untouched on failure and accepts a numeric prefix
                // such as the 2 in "2x". Both cases become -1, which locate_workbook_parts()
                // refuses.
                if (error != std::errc() || end != text.data() + text.size()) active_tab = -1;
            }
        } else if (name == "workbookPr") {
            const char* flag = find_attribute(attributes, "date1904");
            date1904 = flag && (std::string_view(flag) == "1" || std::string_view(flag) == "true");
        }
    }
    void on_end(std::string_view) override {}
    void on_text(std::string_view) override {}

    struct Sheet {
        std::string relationship_id;
        std::string name;
    };
    std::vector<Sheet> sheets;
    long active_tab = 0;
    bool date1904 = false;

  private:
    bool seen_view_ = false;
};

// Relationships of a part live in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and the empty name, standing for the package itself, gives
// "_rels/.rels". A part without such a file gets an empty map.
RelationshipsHandler relationships_of(const ZipPackage& package, const std::string& part) {
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    const std::string rels_part = folder + "_rels/" + name + ".rels";
    RelationshipsHandler handler(part);
    if (package.contains(rels_part)) parse_xml_part(package, rels_part, handler);
    return handler;
}

}  // namespace

std::string resolve_part_name(const std::string& source_part, const std::string& target) {
    std::string path = target;
    // Without a slash in the source, rfind gives npos and adding 1 wraps to 0, so the folder is
    // empty and the target counts from the root.
    if (!path.starts_with('/')) path = source_part.substr(0, source_part.rfind('/') + 1) + path;
    // The segments are views into path, which must stay unchanged until they are joined.
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "xl/workbook.xml" with
            // "../../a.xml" gives "a.xml".
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string part;
    for (const auto& segment : segments) (part.empty() ? part : part += '/') += segment;
    return part;
}

WorkbookParts locate_workbook_parts(const ZipPackage& package) {
    const std::string workbook = relationships_of(package, "").part_of_type("officeDocument");
    if (workbook.empty() || !package.contains(workbook))
        throw WorkbookError("엑셀 통합문서가 들어 있지 않은 zip 파일입니다.");

    WorkbookHandler book;
    parse_xml_part(package, workbook, book);
    if (book.sheets.empty()) throw WorkbookError("통합문서에 시트가 없습니다.");
    if (book.active_tab < 0 || static_cast<size_t>(book.active_tab) >= book.sheets.size())
        throw WorkbookError("통합문서에 기록된 활성 시트 번호가 잘못되었습니다.");

    const RelationshipsHandler links = relationships_of(package, workbook);
    const auto& sheet = book.sheets[static_cast<size_t>(book.active_tab)];
    auto link = links.relationships.find(sheet.relationship_id);
    if (link == links.relationships.end())
        throw WorkbookError("시트 '" + sheet.name + "'의 위치가 통합문서의 관계 정보에 없습니다.");
    if (!package.contains(link->second.part))
        throw WorkbookError("시트 '" + sheet.name + "'의 부분(" + link->second.part +
                            ")이 파일에 없습니다.");

    // Only the active sheet's presence is checked here; the other two names are passed on as the
    // relationships give them.
    return {link->second.part, links.part_of_type("sharedStrings"), links.part_of_type("styles"),
            book.date1904};
}

}  // namespace tavno
