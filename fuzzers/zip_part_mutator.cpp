// Mutations of a workbook inside its zip package: the package is unpacked, one part's XML is
// mutated by the fuzzer's own mutations and the package packed again. Mutating the compressed
// bytes alone would almost never reach the XML parsers; now and then the package itself is
// mutated, for the zip reader.

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <zip.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Parts = std::map<std::string, std::string>;

// Parts larger than this are not unpacked here; the reader under test has its own limits.
constexpr zip_uint64_t kMaxUnpackedPart = 1 << 20;

// Copies each part out into a map, so nothing returned points into data or the archive. Entries
// skipped here are missing from the package that pack() builds later.
std::optional<Parts> unpack(const std::uint8_t* data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // The archive takes over the source only when opening succeeds; on failure it is still ours to
    // free.
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    Parts parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && i < 64; ++i) {
        const char* name = zip_get_name(archive, i, 0);
        zip_stat_t stat;
        // The size is checked before the buffer for it is allocated.
        if (!name || zip_stat_index(archive, i, 0, &stat) != 0 || stat.size > kMaxUnpackedPart)
            continue;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (!file) continue;
        std::string content(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, content.data(), content.size());
        zip_fclose(file);
        // A short read keeps just the bytes that arrived, and a repeated name keeps the last entry
        // read.
        if (read >= 0) parts[name] = content.substr(0, static_cast<std::size_t>(read));
    }
    zip_discard(archive);
    return parts;
}

std::optional<std::string> pack(const Parts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return std::nullopt;
    // A second reference: closing or discarding the archive uses up one, and the other keeps the
    // buffer alive so the finished package can be read from it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        // One free for the creation and one for the keep, as no archive took either.
        zip_source_free(buffer);
        zip_source_free(buffer);
        return std::nullopt;
    }
    for (const auto& [name, content] : parts) {
        // The source borrows content without copying it, and it is read only in zip_close, so
        // parts must stay unchanged until then.
        zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!part || zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
            // A part that was not added still belongs to us; freeing null does nothing.
            zip_source_free(part);
            zip_discard(archive);
            zip_source_free(buffer);
            return std::nullopt;
        }
    }
    std::optional<std::string> packed;
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded.
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        std::string bytes;
        char chunk[1 << 14];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<std::size_t>(n));
        zip_source_close(buffer);
        // Zero marks the end of the data; a negative count is a read error, and the partial bytes
        // are dropped.
        if (n == 0) packed = std::move(bytes);
    }
    zip_source_free(buffer);
    return packed;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    // Seeded from the argument, so the same input and seed pick the same part.
    std::minstd_rand random(seed);
    std::optional<Parts> parts = unpack(data, size);
    if (!parts || parts->empty() || random() % 16 == 0)
        return LLVMFuzzerMutate(data, size, max_size);

    auto part = parts->begin();
    std::advance(part, static_cast<long>(random() % parts->size()));
    std::string& content = part->second;
    const std::size_t original = content.size();
    // Room for the mutation to grow into: a 100-byte part gets 456 bytes, and an empty one still
    // gets 256. The next resize cuts it to the length the mutation returns.
    content.resize(original * 2 + 256);
    content.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(content.data()), original,
                                    content.size()));

    const std::optional<std::string> packed = pack(*parts);
    // Only the unpacked copy has changed so far, so data still holds the original input for this
    // fallback.
    if (!packed || packed->size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, packed->data(), packed->size());
    return packed->size();
}
