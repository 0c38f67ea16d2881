// The file chooser: the dialog's arguments, its answers, and the prompt that takes
// over when no dialog can run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/FileChooser.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::ui {
namespace {

TEST(FileChooser, DialogArgumentsForOpenAndSave) {
    FileChooser::Request open;
    open.title = "Open Bitmap L";
    open.filterName = "PNG images";
    open.filterPattern = "*.png";
    // The whole argument list is compared, so order counts too. Without a suggested name there is
    // no --filename, and the "All files" filter comes after the request's own.
    EXPECT_EQ(FileChooser::dialogArguments("zenity", open),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Open Bitmap L",
                                        "--file-filter=PNG images | *.png", "--file-filter=All files | *"}));
    // Copying the open request keeps its filter, so the save list must end with the same two
    // --file-filter entries.
    FileChooser::Request save = open;
    save.mode = FileChooser::Mode::Save;
    save.title = "Save";
    save.suggestedName = "bitmap l.png";
    EXPECT_EQ(FileChooser::dialogArguments("zenity", save),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Save", "--save", "--confirm-overwrite",
                                        "--filename=bitmap l.png", "--file-filter=PNG images | *.png",
                                        "--file-filter=All files | *"}));
}

// What the callbacks leave behind for the checks. An empty path can mean either a cancelled choice
// or no answer yet, so done tells the two apart.
struct Outcome {
    bool done = false;
    std::optional<std::string> path;
    int prompts = 0;
};

// Polls up to 500 times with 10 ms pauses, about 5 seconds, so a dialog that never answers fails
// the caller's check on done instead of hanging the test.
void runUntilDone(FileChooser& chooser, Outcome& outcome) {
    for (int i = 0; i < 500 && !outcome.done; ++i) {
        chooser.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(FileChooser, AnswersOfTheDialogProgram) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<std::string> path;
        bool prompted;
    } cases[] = {
        {"chosen", "echo '/tmp/my bitmap.png'\nexit 0\n", "/tmp/my bitmap.png", false},
        {"cancelled", "exit 1\n", std::nullopt, false},
        {"chosen but empty", "exit 0\n", std::nullopt, false},
        {"broken", "echo oops >&2\nexit 255\n", "/typed/path.png", true},
    };
    for (const Case& c : cases) {
        tsv::test::ScratchFolder dir;
        const std::string dialog = dir.script("dialog", c.body);
        // Declared before the chooser because both callbacks hold a reference to it; it is
        // therefore destroyed after the chooser.
        Outcome outcome;
        FileChooser chooser(
            [&](const FileChooser::Request&, FileChooser::Completion done) {
                ++outcome.prompts;
                done(std::string("/typed/path.png"));
            },
            dialog);
        EXPECT_TRUE(chooser.start(FileChooser::Request{}, [&](std::optional<std::string> p) {
            outcome.done = true;
            outcome.path = p;
        }));
        EXPECT_TRUE(chooser.isBusy());
        // A second request must be refused while the first is pending. Its callback is empty, so
        // it cannot alter outcome.
        EXPECT_FALSE(chooser.start(FileChooser::Request{}, [](std::optional<std::string>) {})) << c.name;
        runUntilDone(chooser, outcome);
        EXPECT_TRUE(outcome.done) << c.name;
        EXPECT_EQ(outcome.path, c.path) << c.name;
        // Exit 1, and exit 0 without a path, count as the user's answer and must not prompt. Exit
        // 255 counts as a failed dialog: the prompt runs once and its path becomes the result.
        EXPECT_EQ(outcome.prompts, c.prompted ? 1 : 0) << c.name;
        EXPECT_FALSE(chooser.isBusy()) << c.name;
    }
}

TEST(FileChooser, MissingDialogProgramFallsBackToThePromptAtOnce) {
    Outcome outcome;
    FileChooser::Request seen;
    FileChooser chooser(
        [&](const FileChooser::Request& r, FileChooser::Completion done) {
            ++outcome.prompts;
            seen = r;
            done(std::nullopt);
        },
        "/nonexistent/dialog-program");
    FileChooser::Request request;
    request.title = "Open Bitmap R";
    chooser.start(request, [&](std::optional<std::string> p) {
        outcome.done = true;
        outcome.path = p;
    });
    // Nothing has called poll here, so the prompt and the completion must both have run inside
    // start.
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.prompts, 1);
    EXPECT_EQ(seen.title, "Open Bitmap R");
    EXPECT_FALSE(outcome.path);
}

}  // namespace
}  // namespace tsv::ui
