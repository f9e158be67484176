#pragma once
// The requests a page sends while it is watched — documents, XHR and fetch — each with how far it
// has come, from the page's network events. What a click made the page send, and what the server
// answered, without asking the page.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavno::cdp {

struct SentRequest {
    std::string url;
    std::string method;
    // "Document", "XHR" or "Fetch".
    std::string type;
    // The HTTP status once answered; 0 before.
    int status = 0;
    // Why it failed without an answer ("net::ERR_…"); empty while it has not failed.
    std::string failure;
    bool finished = false;
};

class RequestWatch {
  public:
    // Drops what was kept and keeps the requests sent from now on.
    void restart();
    void stop() { watching_ = false; }
    bool watching() const { return watching_; }
    // A Network event of the page, taken into account while watching.
    void on_event(const std::string& method, const nlohmann::ordered_json& params);
    const std::vector<SentRequest>& requests() const { return requests_; }

  private:
    SentRequest* request_of(const nlohmann::ordered_json& params);

    bool watching_ = false;
    std::vector<SentRequest> requests_;
    std::unordered_map<std::string, std::size_t> by_id_;
};

}  // namespace tavno::cdp
