#pragma once
// Teaching the portal's own words: a row that ended on a box the run could not place offers its
// words as the success of the press they answered. The portal may word a success in ways no table
// foresaw, and a program that fails every row on such words is no use until it learns them.

#include <cstddef>
#include <optional>

#include <QString>

#include "jobs/job_list.hpp"
#include "jobs/success_words.hpp"
#include "shell/command_context.hpp"

namespace tavno {

class SuccessWordsCommands {
  public:
    // What the commands need of the window.
    struct Context {
        const JobList& jobs;
        // The window's taught words: every settings record it builds carries them, so the next
        // run reads them and a saved settings file keeps them.
        SuccessWords& taught;
        CommandFeedback feedback;
    };

    explicit SuccessWordsCommands(Context context);

    // The press whose unplaced answer the row's result holds; none when there are no words to
    // teach.
    std::optional<AnsweredPress> press_to_teach(size_t row) const;
    // Asks once, showing the words, and teaches them as the press's success. Words holding a
    // refusal word, and words already read as success, are refused with a box. The row keeps its
    // result: "실패 행 다시 실행" takes it again.
    void teach_row_words(size_t row);

  private:
    Context ctx_;
};

// The offer's words, the same in the details pane and in the table's menu.
QString teach_words_label(AnsweredPress press);

}  // namespace tavno
