#pragma once
// Before a loaded list takes the place of rows the user has typed or run, the user says what
// becomes of them.

#include "jobs/job_list.hpp"

namespace tavno {

class Prompts;

enum class LoadChoice { replace, append, cancel };

// Replace, without a question, when the list is empty; otherwise the user's answer. Append is
// offered only where the loaded rows can stand behind the current ones.
LoadChoice ask_how_to_load(Prompts& prompts, const JobList& jobs, bool may_append);

}  // namespace tavno
