/*
 * Gives out paths inside one folder that is made on first use and shared by the whole process.
 * Each write replaces the file of that name, so repeated inputs do not pile up.
 */
#include "scratch_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tavno::fuzz {

namespace {

struct ScratchFolder {
    ScratchFolder() {
        std::error_code ignored;
        for (const fs::path& base : {fs::path("/dev/shm"), fs::temp_directory_path(ignored)}) {
            std::string pattern = (base / "tavno-fuzz-XXXXXX").string();
            // mkdtemp fills in the X's in place, so pattern then holds the real folder name; a
            // failure moves on to the next base.
            if (::mkdtemp(pattern.data())) {
                path = pattern;
                return;
            }
        }
        throw std::runtime_error("no folder for the fuzz inputs");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

}  // namespace

std::string scratch_path(const std::string& name) {
    static const ScratchFolder folder;
    return (folder.path / name).string();
}

std::string write_scratch_file(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
    const std::string path = scratch_path(name);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // caller opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace tavno::fuzz
