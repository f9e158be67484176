// What the run band says of a run's progress.

#include <chrono>

#include <gtest/gtest.h>

#include "shell/progress_text.hpp"

using namespace tavno;
using std::chrono::seconds;

TEST(RunProgress, TextCountsTimeAndAnEstimateOnceARowIsDone) {
    struct Case {
        RunProgress progress;
        const char* text;
    };
    const Case cases[] = {
        {{3, 20, 2, 1, seconds(133), 23.53},
         "3 / 20 · 성공 2 · 실패 1 · 경과 02:13 · 남은 시간 약 06:40"},
        {{0, 20, 0, 0, seconds(4), std::nullopt}, "0 / 20 · 성공 0 · 실패 0 · 경과 00:04"},
        {{1, 400, 1, 0, seconds(3725), 30.0},
         "1 / 400 · 성공 1 · 실패 0 · 경과 1:02:05 · 남은 시간 약 3:19:30"},
        {{5, 5, 4, 1, seconds(59), 11.8}, "5 / 5 · 성공 4 · 실패 1 · 경과 00:59"},
        {{2, 3, 0, 2, seconds(36000), 12.0},
         "2 / 3 · 성공 0 · 실패 2 · 경과 10:00:00 · 남은 시간 약 00:12"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_text(c.progress).toStdString(), c.text);
}
