/*
 * Tests how a job row is brought into its normal form and how a visit type brings its preset
 * categories, code and handle text with it. normalize_job fills in missing members, converts
 * values to text or booleans and returns a copy, while normalize_job_in_place must give the same
 * result on the row itself. Normalizing keeps what the row already says wherever it can;
 * apply_visit_type_preset with true overwrites it. Member order is part of the result and is
 * checked too.
 */
#include "jobs/job_record.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace tavno;

namespace {

// Returns the keys in stored order, so that a comparison also catches a member that moved.
std::vector<std::string> keys_of(const JobRecord& job) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : job.items()) keys.push_back(key);
    return keys;
}

}  // namespace

TEST(NormalizeJob, EmptyRowGetsEveryDefaultInOrder) {
    const JobRecord job = normalize_job(JobRecord::object());
    const std::vector<std::string> expected_keys = {
        "job_stb_time", "pur_job_time",    "use_auto_calc", "visit_type", "act_cat",
        "vis_cat",      "vis_obj",         "handle",        "file1",      "file2",
        "file3",        "p_code",          "c_code",        "r_code",     "d_code",
        "t_code",       "complete_submit", "c_meter",       "b_meter",    "serial_no",
        "mov_time",     "arr_time",        "job_fin_time",  "confirmer"};
    EXPECT_EQ(keys_of(job), expected_keys);
    EXPECT_EQ(job["act_cat"], "기타");
    EXPECT_EQ(job["vis_cat"], "비서비스");
    EXPECT_EQ(job["vis_obj"], "미터확인");
    EXPECT_EQ(job["p_code"], "RAE020");
    EXPECT_EQ(job["handle"], "미터 확인");
    EXPECT_EQ(job["visit_type"], "미터확인");
    EXPECT_EQ(job["use_auto_calc"], true);
    EXPECT_EQ(job["complete_submit"], false);
    EXPECT_EQ(job["c_meter"], "0");
    EXPECT_EQ(job["b_meter"], "0");
    EXPECT_EQ(job["serial_no"], "");
    // A null value is accepted as a row and gives the same full set of defaults.
    EXPECT_EQ(normalize_job(ordered_json()), job) << "an absent row normalizes like an empty one";
}

TEST(NormalizeJob, ColumnValuesBecomeTextsAndFlagsBecomeBooleans) {
    // The number 0 in a text column becomes empty text, while the text 0 stays. 12.0 keeps its
    // decimal part as text. Flags go by emptiness and not by meaning, so the text false is not
    // empty and counts as true; null counts as false.
    const JobRecord job = normalize_job({{"serial_no", 0},
                                         {"mov_time", "0"},
                                         {"c_meter", 8450},
                                         {"b_meter", 12.0},
                                         {"use_auto_calc", "false"},
                                         {"complete_submit", 1}});
    EXPECT_EQ(job["serial_no"], "");
    EXPECT_EQ(job["mov_time"], "0");
    EXPECT_EQ(job["c_meter"], "8450");
    EXPECT_EQ(job["b_meter"], "12.0");
    EXPECT_EQ(job["use_auto_calc"], true);
    EXPECT_EQ(job["complete_submit"], true);
    EXPECT_EQ(normalize_job({{"use_auto_calc", nullptr}})["use_auto_calc"], false);
}

TEST(NormalizeJob, UnknownMembersKeepTheirPlaceAndNormalizingIsStable) {
    const JobRecord row = {{"serial_no", "ABC12345"}, {"custom", {1, 2}}, {"confirmer", "김"}};
    const JobRecord once = normalize_job(row);
    // The 19 defaults from job_stb_time to b_meter fill places 0 to 18, so the row's own members
    // begin at 19 and the first missing column, mov_time, follows at 22.
    const auto keys = keys_of(once);
    // Defaults first, then the row's own members in its order, then missing columns.
    EXPECT_EQ(keys[19], "serial_no");
    EXPECT_EQ(keys[20], "custom");
    EXPECT_EQ(keys[21], "confirmer");
    EXPECT_EQ(keys[22], "mov_time");
    // Rows may be normalized repeatedly, so a second pass must change neither values nor order.
    const JobRecord twice = normalize_job(once);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(keys_of(twice), keys);
    EXPECT_EQ(row.size(), 3u) << "the given row is never changed";
}

TEST(NormalizeJob, InPlaceGivesWhatTheCopyGives) {
    // The custom member makes sure that the in-place version also keeps members it does not know.
    const JobRecord normalized = normalize_job({{"serial_no", "ABC12345"}, {"custom", {1, 2}}});
    // A normalized row changed afterwards the ways the window changes rows.
    std::vector<JobRecord> rows = {JobRecord::object(), ordered_json(), ordered_json::array(),
                                   ordered_json("text"), normalized};
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, ordered_json>>{{"c_meter", 8450},
                                                           {"serial_no", nullptr},
                                                           {"visit_type", "예방점검"},
                                                           {"vis_obj", ""},
                                                           {"handle", " 미터 확인 "},
                                                           {"file3", " "},
                                                           {"use_auto_calc", "false"}}) {
        // Each variant starts from the normalized row and changes one member, so a failure points
        // at that member.
        JobRecord row = normalized;
        row[key] = value;
        rows.push_back(row);
    }
    JobRecord missing_column = normalized;
    missing_column.erase("confirmer");
    rows.push_back(missing_column);
    // The same members, the defaults no longer first.
    JobRecord reordered = {{"custom", 1}};
    // Since custom was inserted first, it stays ahead of the defaults, an order that normalizing
    // has to put right.
    for (const auto& [key, value] : normalized.items()) reordered[key] = value;
    rows.push_back(reordered);

    // Runs without and with a default attachment, because a blank file3, like the single space
    // above, is filled only when there is one.
    for (const std::string_view pdf : {std::string_view(), std::string_view("기본.pdf")}) {
        for (const JobRecord& row : rows) {
            // Works on a copy, because the untouched row is still needed for normalize_job below
            // and for the second attachment.
            JobRecord in_place = row;
            normalize_job_in_place(in_place, pdf);
            // Records compare member by member in order, so the order is checked too.
            EXPECT_EQ(in_place, normalize_job(row, pdf)) << row.dump() << " / " << pdf;
        }
    }
}

TEST(VisitTypePreset, Resolution) {
    // The first argument wins if, once trimmed, it names a known visit type. Otherwise the second
    // one decides, and when neither helps the result is 미터확인.
    EXPECT_EQ(resolve_visit_type(" 예방점검 ", ""), "예방점검");
    EXPECT_EQ(resolve_visit_type("기타", "예방점검"), "예방점검");
    EXPECT_EQ(resolve_visit_type("기타", "미터확인"), "미터확인");
    EXPECT_EQ(resolve_visit_type(ordered_json(), ordered_json()), "미터확인");

    // The unknown visit type is replaced by the one vis_obj names, and the missing categories and
    // code are then filled from that preset.
    const JobRecord job = normalize_job({{"visit_type", "모름"}, {"vis_obj", "예방점검"}});
    EXPECT_EQ(job["visit_type"], "예방점검");
    EXPECT_EQ(job["act_cat"], "서비스");
    EXPECT_EQ(job["p_code"], "RAS005");
}

TEST(VisitTypePreset, ChangedVisitTypeKeepsCategoriesButSwapsPresetHandle) {
    JobRecord job = normalize_job(JobRecord::object());
    // The handle still holds the old preset's text, so it counts as untouched and follows the new
    // type. The categories and code are already filled in and are kept, which leaves them on the
    // old preset until it is forced below.
    job["visit_type"] = "예방점검";
    job = normalize_job(job);
    EXPECT_EQ(job["handle"], "예방점검");
    EXPECT_EQ(job["act_cat"], "기타");
    EXPECT_EQ(job["p_code"], "RAE020");

    apply_visit_type_preset(job, true);
    EXPECT_EQ(job["act_cat"], "서비스");
    EXPECT_EQ(job["vis_cat"], "계획방문");
    EXPECT_EQ(job["vis_obj"], "예방점검");
    EXPECT_EQ(job["p_code"], "RAS005");
}

TEST(VisitTypePreset, UserHandleSurvivesUnlessForced) {
    for (const char* visit_type : {"미터확인", "예방점검"}) {
        // A handle that is not a preset text is the user's own, and normalizing must not lose it
        // under either visit type.
        JobRecord job = normalize_job({{"visit_type", visit_type}, {"handle", "토너 교체"}});
        EXPECT_EQ(job["handle"], "토너 교체") << visit_type;
        apply_visit_type_preset(job, true);
        EXPECT_NE(job["handle"], "토너 교체") << visit_type;
    }
}

TEST(NormalizeJob, DefaultAttachmentFillsOnlyBlankFile3) {
    // Blank means empty after trimming, so two spaces are replaced when a default is given.
    // Without a default they stay as they are and are not trimmed.
    EXPECT_EQ(normalize_job({{"file3", "  "}}, "/d/기본.pdf")["file3"], "/d/기본.pdf");
    EXPECT_EQ(normalize_job({{"file3", "/x.pdf"}}, "/d/기본.pdf")["file3"], "/x.pdf");
    EXPECT_EQ(normalize_job({{"file3", "  "}})["file3"], "  ");
}
