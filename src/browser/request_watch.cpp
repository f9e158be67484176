/*
 * Keeps a list of the page's document, XHR and fetch requests and updates each entry as its
 * network events arrive. The request id ties the events together: the sending event creates an
 * entry, and later ones find it through the id map. Events of an unknown id change nothing, which
 * covers requests sent before the last restart.
 */
#include "browser/request_watch.hpp"

namespace tavno::cdp {

namespace {

// Pictures, styles and scripts say nothing of what the portal did with a press.
bool worth_watching(const std::string& type) {
    return type == "Document" || type == "XHR" || type == "Fetch";
}

}  // namespace

void RequestWatch::restart() {
    requests_.clear();
    // Cleared together with the list, since its values are positions in that list.
    by_id_.clear();
    watching_ = true;
}

SentRequest* RequestWatch::request_of(const nlohmann::ordered_json& params) {
    const auto found = by_id_.find(params.value("requestId", std::string()));
    // The pointer holds only until the list next grows or is cleared, so callers use it at once
    // and the map keeps positions instead.
    return found == by_id_.end() ? nullptr : &requests_[found->second];
}

void RequestWatch::on_event(const std::string& method, const nlohmann::ordered_json& params) {
    if (!watching_) return;
    if (method == "Network.requestWillBeSent") {
        const std::string type = params.value("type", std::string());
        if (!worth_watching(type)) return;
        const nlohmann::ordered_json& request = params["request"];
        // A redirect sends the same request again under the same id: it is the same press.
        if (SentRequest* sent = request_of(params)) {
            sent->url = request.value("url", sent->url);
            return;
        }
        // The size before the push is the position the new entry will take: 0 for the first
        // request.
        by_id_.emplace(params.value("requestId", std::string()), requests_.size());
        requests_.push_back({request.value("url", std::string()),
                             request.value("method", std::string()),
                             type,
                             0,
                             {},
                             false});
    } else if (method == "Network.responseReceived") {
        if (SentRequest* sent = request_of(params))
            sent->status = params["response"].value("status", 0);
    } else if (method == "Network.loadingFailed") {
        if (SentRequest* sent = request_of(params)) {
            // A status received earlier stays, so an entry can carry both a status and a failure.
            sent->failure = params.value("errorText", std::string("net::ERR_FAILED"));
            sent->finished = true;
        }
    } else if (method == "Network.loadingFinished") {
        if (SentRequest* sent = request_of(params)) sent->finished = true;
    }
}

}  // namespace tavno::cdp
