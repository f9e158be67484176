#pragma once

// The storage-state document {cookies: [...], origins: [{origin, localStorage: [{name, value}]}]},
// in the shape other automation tools write, so that files are interchangeable.

#include "browser/internal.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace tavno::cdp::detail {

// Throws StorageStateRefused for a file it does not take.
Json read_storage_state(const std::filesystem::path& file);
// Cookies through Storage.setCookies, with `meanwhile` run while the browser sets them;
// localStorage per origin on a helper page.
void apply_storage_state(const std::shared_ptr<ContextState>& context, const Json& state,
                         const std::function<void()>& meanwhile);
Json collect_storage_state(const std::shared_ptr<ContextState>& context);

}  // namespace tavno::cdp::detail
