#pragma once
// Read access to the parts of a zip package, one part streamed at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct zip;

namespace tavno {

class ZipPackage {
  public:
    // Throws WorkbookError when the file cannot be opened or is not a zip archive. No part may
    // expand beyond max_part_bytes, whatever its header claims: a small file must not be able
    // to make us inflate gigabytes.
    ZipPackage(const std::string& path, std::uint64_t max_part_bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Part names compare without regard to letter case, as the package format wants.
    bool contains(const std::string& part) const;

    // Hands the part's uncompressed bytes to on_chunk piece by piece; throws WorkbookError when
    // the part is missing, damaged or too large.
    void read(const std::string& part,
              const std::function<void(std::string_view chunk)>& on_chunk) const;

  private:
    zip* archive_;
    std::uint64_t max_part_bytes_;
};

}  // namespace tavno
