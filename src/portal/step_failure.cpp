/*
 * Translates a caught exception into one value: what it says of the row, whether it ends the run,
 * and the words to report. The exception's type is read first; the state of the run is asked only
 * if the type names no end. The kind found from the type is kept even when the run's state adds an
 * end.
 */
#include "portal/step_failure.hpp"

#include "portal/call_finder.hpp"
#include "portal/open_calls.hpp"
#include "portal/press_answer.hpp"
#include "portal/run_interruptions.hpp"

namespace tavno {

namespace {

// What the failure's type says by itself, in the failure's own words.
StepFailure failure_by_type(const std::exception_ptr& failure) {
    using Kind = StepFailure::Kind;
    // Rethrowing lets the catch clauses sort by type, so `failure` must hold an exception. The
    // general std::exception clause has to stay last, or it would take the specific ones.
    try {
        std::rethrow_exception(failure);
    } catch (const ListReadingStopped& e) {
        return {Kind::step_failed, RunEnd::stopped, e.what()};
    } catch (const SessionExpired& e) {
        return {Kind::step_failed, RunEnd::session_expired, e.what()};
    } catch (const RunAborted& e) {
        return {Kind::step_failed, RunEnd::aborted, e.what()};
    } catch (const PortalUnavailable& e) {
        return {Kind::portal_unavailable, std::nullopt, e.what()};
    } catch (const CallNotListed& e) {
        return {Kind::call_not_listed, std::nullopt, e.what()};
    } catch (const PortalRefused& e) {
        return {Kind::press_not_taken, std::nullopt, e.what()};
    } catch (const NotPressed& e) {
        return {Kind::press_not_taken, std::nullopt, e.what()};
    } catch (const UnplacedAnswer& e) {
        // Passes on the portal's own words, not what(), along with the press they answered.
        return {Kind::unplaced_answer, std::nullopt, e.words, e.press};
    } catch (const std::exception& e) {
        return {Kind::step_failed, std::nullopt, e.what()};
    }
}

}  // namespace

StepFailure step_failure_of(const std::exception_ptr& failure,
                            const std::function<bool()>& abort_requested,
                            const std::function<bool()>& browser_lost) {
    StepFailure read = failure_by_type(failure);
    if (!read.run_end) {
        // Abort is asked before the lost browser, since ending a run may take the browser away. A
        // PortalUnavailable under an abort thus keeps its kind but ends the run as aborted.
        if (abort_requested())
            read.run_end = RunEnd::aborted;
        else if (browser_lost())
            read.run_end = RunEnd::browser_closed;
    }
    // Replaces, for example, a timeout's message with the abort's words; a closed browser keeps
    // the failure's own.
    if (read.run_end == RunEnd::aborted) read.words = RunAborted().what();
    return read;
}

}  // namespace tavno
