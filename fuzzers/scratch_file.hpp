#pragma once
// The loaders read paths, not bytes: each input is written to one file of this process, in
// memory-backed /dev/shm when there is one, removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavno::fuzz {

// A path in a folder of this process's own; the same name gives the same path.
std::string scratch_path(const std::string& name);

// Writes the bytes to scratch_path(name) and returns that path.
std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace tavno::fuzz
