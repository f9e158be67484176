/*
 * Builds the inputs for the crafted file tests: workbooks put together from XML strings, raw
 * bytes, sparse files and named pipes. workbook_parts returns a map from part name to content,
 * which a caller may alter before write_package stores each entry in a zip archive. Sheet and
 * shared-string text is inserted as given, without escaping or checking, so the caller decides how
 * odd the XML gets. Zip and pipe failures throw, so a test does not go on with a file that was not
 * made.
 */
#include "crafted_files.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <zip.h>

namespace tavno::crafted {

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the prefix of relationship types and as the r: namespace in workbook.xml. The
// .rels documents themselves use the package namespace below.
constexpr const char* kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

std::string relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
    // The type is a suffix: "worksheet" gives a URI ending in /relationships/worksheet.
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships + "/" + type +
           "\" Target=\"" + target + "\"/>";
}

std::string relationships(const std::string& items) {
    // Starts from a std::string because two character pointers cannot be added.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") +
           kPackageRelationships + "\">" + items + "</Relationships>";
}

}  // namespace

// A reader follows the links from _rels/.rels to xl/workbook.xml, from there by rId1 through
// workbook.xml.rels to sheet1.xml, so names and ids must agree across the parts.
std::map<std::string, std::string> workbook_parts(const std::string& sheet_data,
                                                  const std::string& shared_items) {
    std::map<std::string, std::string> parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    parts["_rels/.rels"] = relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"));
    parts["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") +
                               "xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationships +
                               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                               "r:id=\"rId1\"/></sheets></workbook>";
    // Targets are relative to xl/, so this one names the part xl/worksheets/sheet1.xml.
    std::string links = relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    // Without shared items both the part and its relationship are left out, so no link points at a
    // missing part.
    if (!shared_items.empty()) {
        links += relationship("rId2", "sharedStrings", "sharedStrings.xml");
        parts["xl/sharedStrings.xml"] =
            std::string("<sst xmlns=\"") + kMain + "\">" + shared_items + "</sst>";
    }
    parts["xl/_rels/workbook.xml.rels"] = relationships(links);
    parts["xl/worksheets/sheet1.xml"] = std::string("<worksheet xmlns=\"") + kMain +
                                        "\"><sheetData>" + sheet_data + "</sheetData></worksheet>";
    return parts;
}

void write_package(const std::string& path, const std::map<std::string, std::string>& parts) {
    int error = 0;
    // ZIP_TRUNCATE drops the content of an existing archive, so no old entries mix with the new
    // ones.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed for " + path);
    for (const auto& [name, content] : parts) {
        // libzip reads the bytes only when the archive is closed; the map outlives that.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // zip_file_add takes over the source only on success. After a failure it is still ours to
        // free, and zip_source_free accepts the null of a failed creation.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded to release it.
        zip_discard(archive);
        throw std::runtime_error("zip_close failed for " + path);
    }
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // this returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void write_sparse(const std::string& path, std::size_t size) {
    // resize_file needs an existing file. Growing it from empty leaves a hole that reads as zeros.
    write_bytes(path, "");
    std::filesystem::resize_file(path, size);
}

void make_named_pipe(const std::string& path) {
    // Opening a pipe for reading blocks until a writer comes, so a loader that does not check the
    // file type first would hang.
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path);
}

std::string repeated(const std::string& text, std::size_t count) {
    std::string result;
    // One allocation for the whole result: 2,500,001 times "<x/>" is 10,000,004 bytes.
    result.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) result += text;
    return result;
}

}  // namespace tavno::crafted
