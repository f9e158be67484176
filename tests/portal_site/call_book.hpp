#pragma once
// The portal's calls, how each was set up and what the portal received for it; shared by the
// server's threads and the test that reads it.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "portal_site.hpp"

namespace tavno::testing {

struct BookedCall {
    std::size_t no = 0;
    CallSetup setup;
    CallRecord record;
    // The call's passing save fault has happened: its saves are answered as usual from now on.
    bool save_fault_spent = false;
};

// What the portal makes of a save it received.
enum class SaveFate { stored, refused_status, refused_words, failed_once, hangs };

struct ReceivedSave {
    BookedCall call;
    SaveFate fate = SaveFate::stored;
};

// A stretch of "My Call List" as the page loads it.
struct CallPage {
    std::vector<BookedCall> calls;
    bool more = false;
};

// One form as it arrived: text fields by name, files by input name.
struct Submission {
    std::map<std::string, std::string> fields;
    std::map<std::string, ReceivedFile> files;
};

class CallBook {
  public:
    void set_list(ListSetup list);
    ListSetup list() const;
    std::size_t add(CallSetup setup);

    // The open calls from `offset` on, one page of the list's paging.
    CallPage open_calls(std::size_t offset) const;
    std::vector<BookedCall> all() const;
    std::vector<CallRecord> records() const;

    // Each returns the call as it stands afterwards; none for an unknown number.
    std::optional<BookedCall> note_form_open(std::size_t no);
    std::optional<ReceivedSave> record_save(std::size_t no, Submission submission);
    // A save whose connection is reset before any answer: counted and nothing of it taken.
    std::optional<BookedCall> record_reset_save(std::size_t no);
    // A completion the call's setup refuses or never answers is counted, the call left open.
    std::optional<BookedCall> record_completion(std::size_t no, Submission submission);

    void record_login(LoginRecord login);
    std::vector<LoginRecord> logins() const;

  private:
    // Runs `change` on call `no` under the lock and returns the call afterwards.
    template <typename Change>
    std::optional<BookedCall> update(std::size_t no, Change change);

    mutable std::mutex mutex_;
    ListSetup list_;
    std::vector<BookedCall> calls_;
    std::vector<LoginRecord> logins_;
};

}  // namespace tavno::testing
