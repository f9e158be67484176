/*
 * Hands out pages, exports the storage state and disposes of the browser context, all through a
 * state object shared with the pages. Once closed is set, new pages and exports throw ClosedError.
 */
#include "browser/context.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/storage_state.hpp"

#include <utility>

namespace tavno::cdp {

namespace detail {

void ContextState::add_origin(const std::string& origin) {
    std::lock_guard lock(mu);
    origins.insert(origin);
}

std::set<std::string> ContextState::seen_origins() {
    std::lock_guard lock(mu);
    return origins;
}

}  // namespace detail

Context::~Context() {
    try {
        // Disposing is a browser call that can throw, and an exception must not leave a
        // destructor.
        close();
    } catch (...) {
    }
}

std::unique_ptr<Page> Context::new_page() {
    if (s_->closed) throw ClosedError("cdp: the context has been closed");
    // A page opened in advance is handed out once; the exchange leaves null, so the next call
    // opens its own.
    if (s_->opened_ahead) return std::make_unique<Page>(std::exchange(s_->opened_ahead, nullptr));
    return std::make_unique<Page>(detail::PageState::open(s_, false));
}

nlohmann::ordered_json Context::storage_state_json() {
    if (s_->closed) throw ClosedError("cdp: the context has been closed");
    return detail::collect_storage_state(s_);
}

void Context::storage_state(const std::filesystem::path& file) {
    const auto state = storage_state_json();
    detail::platform::write_private_file_atomically(file, state.dump(2) + "\n");
}

void Context::close() {
    s_->opened_ahead.reset();  // it holds the context's state in turn
    // Set before the browser is asked, so a failed disposal is not tried again.
    if (s_->closed.exchange(true)) return;
    auto& b = *s_->browser;
    if (!b.conn || b.conn->is_closed()) return;
    b.call("Target.disposeBrowserContext", {{"browserContextId", s_->id}});
}

}  // namespace tavno::cdp
