/*
 * Checks the byte form in which worker requests and results travel, and the texts shown to the
 * user. encoded() builds a well-formed request, which is read back field by field or damaged in
 * one way at a time to see it refused. Texts pass through set_text or through a notice posted to a
 * ControlSide and taken back, and both ways must give valid UTF-8 that fits kResponseTextCapacity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "lv2/ComponentBridge.h"
#include "lv2/ControlSide.h"
#include "lv2/Lv2Log.h"
#include "lv2/WorkerJob.h"
#include "presets/Utf8Text.h"

namespace tsv::lv2 {
namespace {

// The buffer holds the header, the text and one byte for the terminator, and encode must report
// exactly that size. The plain numbers differ from each other, so swapped fields would show in the
// round trip.
std::vector<unsigned char> encoded(JobKind kind, const std::string& text) {
    std::vector<unsigned char> bytes(sizeof(JobHeader) + text.size() + 1);
    JobHeader h;
    h.kind = kind;
    h.channel = 1;
    h.slot = 11;
    h.preset = 12;
    h.operation = 54;
    h.bitmaps = kBitmapR;
    h.notices = 5;
    h.id = 7;
    EXPECT_EQ(WorkerJob::encode(h, text, bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

TEST(WorkerJob, RequestSurvivesTheRing) {
    const auto bytes = encoded(JobKind::LoadBitmap, "/home/user/a b.png");
    JobView view;
    ASSERT_TRUE(WorkerJob::decode(bytes.data(), bytes.size(), view));
    EXPECT_EQ(view.header.kind, JobKind::LoadBitmap);
    EXPECT_EQ(view.header.channel, 1);
    EXPECT_EQ(view.header.slot, 11);
    EXPECT_EQ(view.header.preset, 12);
    EXPECT_EQ(view.header.operation, 54);
    EXPECT_EQ(view.header.bitmaps, kBitmapR);
    EXPECT_EQ(view.header.notices, 5u);
    EXPECT_EQ(view.header.id, 7u);
    EXPECT_EQ(view.text, "/home/user/a b.png");
}

TEST(WorkerJob, RefusesWhatDoesNotFit) {
    // Four bytes after the header hold "abc" and its zero exactly; "abcd" needs five, and encode
    // then returns 0 instead of cutting the text.
    unsigned char small[sizeof(JobHeader) + 4];
    EXPECT_EQ(WorkerJob::encode(JobHeader{}, "abcd", small, sizeof small), 0u);  // no room for the terminator
    EXPECT_EQ(WorkerJob::encode(JobHeader{}, "abc", small, sizeof small), sizeof small);
}

// Requests reach work() as bytes from the host; none of these may be taken.
TEST(WorkerJob, RejectsMalformedRequests) {
    const auto good = encoded(JobKind::ImportBank, "/tmp/bank.xml");
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + sizeof(JobHeader))});
    // Drops the zero and two letters, so the bytes end in "/tmp/bank.x" without a terminator.
    cases.push_back({"cut short", std::vector<unsigned char>(good.begin(), good.end() - 3)});
    auto longer = good;
    // The last byte is still zero here, so looking at that byte alone would not be enough to
    // refuse the request.
    longer.push_back(0);
    cases.push_back({"trailing bytes", longer});
    auto unterminated = good;
    unterminated.back() = 'x';
    cases.push_back({"unterminated text", unterminated});
    auto inner_zero = good;
    // Overwrites the "p" of "/tmp": size and final zero stay right, but a C string would end at
    // "/tm".
    inner_zero[sizeof(JobHeader) + 3] = 0;
    cases.push_back({"zero inside the text", inner_zero});
    auto bad_kind = good;
    const std::uint32_t kind = 99;
    // Relies on kind being the first field of JobHeader and 32 bits wide.
    std::memcpy(bad_kind.data(), &kind, sizeof kind);
    cases.push_back({"unknown kind", bad_kind});

    for (const auto& c : cases) {
        JobView view;
        EXPECT_FALSE(WorkerJob::decode(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), view)) << c.what;
    }
}

TEST(WorkerJob, ResultTextIsCutToFitAndTerminated) {
    JobResult r;
    const std::string long_text(1000, 'a');
    WorkerJob::set_text(r, long_text);
    const std::string stored(r.text);
    // The three dots count towards the limit, and one byte stays free for the terminator.
    EXPECT_EQ(stored.size(), kResponseTextCapacity - 1);
    EXPECT_EQ(stored.substr(stored.size() - 3), "...");

    JobResult back;
    r.kind = JobKind::SaveBitmap;
    ASSERT_TRUE(WorkerJob::decode_result(&r, sizeof r, back));
    EXPECT_EQ(std::string(back.text), stored);
    // A result one byte short must be refused.
    EXPECT_FALSE(WorkerJob::decode_result(&r, sizeof r - 1, back));
}

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code_point = 0;
        std::size_t length = 1;
        if (!vx::Utf8Text::decode(text, at, code_point, length)) return false;
        at += length;
    }
    return true;
}

// Where cut is false, start is the whole stored message.
struct MessageCase {
    const char* name;
    std::string text;
    std::string start;  // what the stored message begins with
    bool cut;
};

// A message is valid UTF-8 whatever the path in it holds, cut between characters: the
// editor's drawing and other hosts' logs take nothing else.
TEST(WorkerJob, ResultTextIsValidUtf8CutBetweenCharacters) {
    std::string cyrillic, cjk;
    // Both loops add 300 bytes, in characters of two and three bytes, so a cut at a fixed byte
    // count could split one.
    for (int i = 0; i < 150; ++i) cyrillic += "\xD0\x96";  // Ж
    for (int i = 0; i < 100; ++i) cjk += "\xE6\xBC\xA2";      // 漢
    // Each byte that is not valid UTF-8 becomes U+FFFD, so the two bytes left of a cut character
    // give two of them. The literals are split after \xE9 because the "c" that follows would be
    // read as another hex digit.
    const MessageCase cases[] = {
        {"long_cyrillic_path", "Bitmap L: cannot load /" + cyrillic, "Bitmap L: cannot load /\xD0\x96", true},
        {"long_cjk_path", "Bitmap R: cannot load /x" + cjk, "Bitmap R: cannot load /x\xE6\xBC\xA2", true},
        {"latin1_byte_in_a_path", "cannot load /tmp/\xE9" "cho.png", "cannot load /tmp/\xEF\xBF\xBD" "cho.png", false},
        {"cut_sequence_at_the_end", "name \xE6\xBC", "name \xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"plain_text", "Preset bank exported to /tmp/b.xml", "Preset bank exported to /tmp/b.xml", false},
    };
    // Both ways a message reaches the UI: a job's result, and the problems of a
    // restored state.
    ComponentBridge component(TSV_LV2_BUNDLE_DIR, 48000.0, 512);
    ASSERT_TRUE(component.ok()) << component.error();
    const Lv2Log log;
    ControlSide side(component, log);
    const auto through_result = [](const std::string& text) {
        JobResult r;
        WorkerJob::set_text(r, text);
        return std::string(r.text);
    };
    const auto through_restore_notice = [&side](const std::string& text) {
        side.post_restore_notice(text);
        const char* notice = side.begin_restore_notice();
        // The text is copied before end_restore_notice gives the notice back, and a null pointer
        // becomes a text that fails the checks.
        const std::string taken = notice ? notice : "(no notice)";
        if (notice) side.end_restore_notice();
        return taken;
    };
    // std::function gives the two lambdas, whose types differ, one type for the list.
    for (const auto& [way, pass] : {std::pair<const char*, std::function<std::string(const std::string&)>>{
                                        "result", through_result},
                                    {"restore_notice", through_restore_notice}})
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(std::string(way) + " " + c.name);
        const std::string stored = pass(c.text);
        EXPECT_TRUE(valid_utf8(stored));
        EXPECT_EQ(stored.compare(0, c.start.size(), c.start), 0) << stored;
        EXPECT_LE(stored.size(), kResponseTextCapacity - 1);
        // The size test comes first because substr would throw on a wrapped start position.
        EXPECT_EQ(stored.size() >= 3 && stored.substr(stored.size() - 3) == "...", c.cut) << stored;
        if (!c.cut) {
            EXPECT_EQ(stored, c.start);
        }
    }
}

}  // namespace
}  // namespace tsv::lv2
