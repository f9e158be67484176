#pragma once
// Files and folders only their owner can open, created so from the first instant: a run's
// record holds customer names and page captures. Paths are UTF-8 std::filesystem paths; failures
// throw std::runtime_error with a Korean text and the system's reason.

#include <filesystem>
#include <string_view>

namespace tavno::storage {

// Creates the folder owner-only (0700 where permissions are POSIX; on Windows an access list
// for the current user alone, which what is made inside inherits). False when something of that
// name exists already.
bool create_owner_only_folder(const std::filesystem::path& folder);

// Makes a folder's new entries survive a power cut (where the system can).
void sync_folder(const std::filesystem::path& folder);

// Writes all of `bytes` to an open file descriptor, going on after interrupted writes: 0, or the
// errno of the write that failed.
int write_all(int fd, std::string_view bytes) noexcept;

// A file opened for appending, closed when it goes.
class OwnerOnlyFile {
  public:
    enum class Open {
        create_new,  // refuses a file that exists (a link placed there included)
        create_or_append,
    };

    OwnerOnlyFile() = default;
    // Created 0600 (on Windows with its folder's access list); a file that was there already is
    // narrowed to 0600 where permissions are POSIX.
    OwnerOnlyFile(const std::filesystem::path& path, Open how);
    OwnerOnlyFile(OwnerOnlyFile&& other) noexcept;
    OwnerOnlyFile& operator=(OwnerOnlyFile&& other) noexcept;
    OwnerOnlyFile(const OwnerOnlyFile&) = delete;
    OwnerOnlyFile& operator=(const OwnerOnlyFile&) = delete;
    ~OwnerOnlyFile();

    // All of `bytes`, at the end, or an exception.
    void append(std::string_view bytes);
    // Everything appended so far is on the disk when this returns.
    void sync();

  private:
    void close() noexcept;

    int fd_ = -1;
};

}  // namespace tavno::storage
