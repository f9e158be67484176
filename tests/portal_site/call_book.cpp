/*
 * Keeps the test portal's calls in memory and decides what each save or completion does to a call.
 * Every public method takes the mutex, itself or through update, and hands out copies, so a caller
 * can go on reading while other threads change the book. Calls are numbered from 1 in the order
 * added and are never removed, so number n stays at index n - 1.
 */
#include "call_book.hpp"

#include <algorithm>

namespace tavno::testing {

namespace {

// Decided under the book's lock, so that of two saves sent at once only one is the first.
SaveFate fate_of_save(const BookedCall& call) {
    const CallSetup& setup = call.setup;
    // Comes first, so the passing fault wins over a lasting refusal in the same setup; once spent,
    // the save falls through to the checks below.
    if (setup.save_fails_once == PassingFault::status_503 && !call.save_fault_spent)
        return SaveFate::failed_once;
    if (setup.save_status != 200) return SaveFate::refused_status;
    if (setup.save_hangs) return SaveFate::hangs;
    if (!setup.save_refusal_words.empty()) return SaveFate::refused_words;
    return SaveFate::stored;
}

}  // namespace

void CallBook::set_list(ListSetup list) {
    std::lock_guard lock(mutex_);
    list_ = list;
}

ListSetup CallBook::list() const {
    std::lock_guard lock(mutex_);
    return list_;
}

std::size_t CallBook::add(CallSetup setup) {
    std::lock_guard lock(mutex_);
    const std::size_t no = calls_.size() + 1;
    CallRecord record;
    // Has to come before setup is moved from in the next statement.
    record.serial = setup.serial;
    calls_.push_back({no, std::move(setup), std::move(record)});
    return no;
}

CallPage CallBook::open_calls(std::size_t offset) const {
    std::lock_guard lock(mutex_);
    std::vector<BookedCall> open;
    // The offset counts open calls only, so a call completed between two page loads moves the
    // later ones forward by one place.
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(open),
                 [](const BookedCall& call) { return !call.record.completed; });
    // An offset past the end is cut to the size and gives an empty page. With 5 open calls, offset
    // 4 and page size 2, first is 4, count is min(2, 1) = 1 and more is false.
    const std::size_t first = std::min(offset, open.size());
    // A page size of 0 puts all that is left on one page. list_ is read directly because list()
    // would lock the same mutex again.
    const std::size_t count =
        list_.page_size == 0 ? open.size() - first : std::min(list_.page_size, open.size() - first);
    CallPage page;
    page.calls.assign(open.begin() + first, open.begin() + first + count);
    page.more = first + count < open.size();
    return page;
}

std::vector<BookedCall> CallBook::all() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<CallRecord> CallBook::records() const {
    std::lock_guard lock(mutex_);
    std::vector<CallRecord> records;
    for (const BookedCall& call : calls_) records.push_back(call.record);
    return records;
}

template <typename Change>
std::optional<BookedCall> CallBook::update(std::size_t no, Change change) {
    std::lock_guard lock(mutex_);
    // Zero has to be ruled out as well, or no - 1 would wrap round to a huge index.
    if (no == 0 || no > calls_.size()) return std::nullopt;
    BookedCall& call = calls_[no - 1];
    change(call);
    // Copied before the lock is released, so it shows this change and none that came after.
    return call;
}

std::optional<BookedCall> CallBook::note_form_open(std::size_t no) {
    return update(no, [](BookedCall& call) { ++call.record.form_opens; });
}

std::optional<ReceivedSave> CallBook::record_save(std::size_t no, Submission submission) {
    SaveFate fate = SaveFate::stored;
    auto call = update(no, [&](BookedCall& call) {
        CallRecord& record = call.record;
        // Counted, with fields and files taken, whatever the fate; saves_stored alone tells the
        // stored ones apart.
        ++record.saves;
        // Looked up before the fields are moved into the record below.
        const auto confirmer = submission.fields.find("cus_iden");
        record.confirmer = confirmer == submission.fields.end() ? "" : confirmer->second;
        record.fields = std::move(submission.fields);
        record.files = std::move(submission.files);
        // Decide first, then mark: with the fault already spent, this very save would be taken for
        // one after it.
        fate = fate_of_save(call);
        if (fate == SaveFate::failed_once) call.save_fault_spent = true;
        if (fate == SaveFate::stored) ++record.saves_stored;
    });
    if (!call) return std::nullopt;
    return ReceivedSave{std::move(*call), fate};
}

std::optional<BookedCall> CallBook::record_reset_save(std::size_t no) {
    return update(no, [](BookedCall& call) {
        ++call.record.saves;
        call.save_fault_spent = true;
    });
}

std::optional<BookedCall> CallBook::record_completion(std::size_t no, Submission submission) {
    return update(no, [&](BookedCall& call) {
        CallRecord& record = call.record;
        ++record.completions;
        // Checked before completed is set, so a first completion is not taken for a repeat.
        if (record.completed) ++record.repeated_completions;
        if (call.setup.complete_status != 200 || call.setup.complete_hangs) return;
        // Closed although no answer will come; the fields and files of this submission are not
        // kept.
        if (call.setup.complete_hangs_after_closing) {
            record.completed = true;
            return;
        }
        record.completed = !call.setup.complete_leaves_open;
        record.fields = std::move(submission.fields);
        record.files = std::move(submission.files);
    });
}

void CallBook::record_login(LoginRecord login) {
    std::lock_guard lock(mutex_);
    logins_.push_back(std::move(login));
}

std::vector<LoginRecord> CallBook::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

}  // namespace tavno::testing
