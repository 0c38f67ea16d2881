// tsv_editor_layout: where the editor puts a slider, for the host tests that click on
// the editor embedded in a host. It builds the editor headless, as the editor tests
// do, and prints "WIDTH HEIGHT X Y": the editor's size and the point 2 pixels in from
// the left end of the given parameter's bar, in X coordinates (origin top left).
//
//   tsv_editor_layout PARAMETER_INDEX
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "editor/TessivarEditor.h"
#include "editor/VXBarControl.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingHost.h"

namespace ui = tsv::ui;

int main(int argc, char** argv) {
    using tsv::editor::TessivarEditor;
    if (argc != 2) {
        std::fprintf(stderr, "usage: tsv_editor_layout PARAMETER_INDEX\n");
        return 2;
    }
    tsv::editor::test::FakeClock clock;
    ui::Window window(ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, clock);
    tsv::editor::test::RecordingHost host;
    ui::FileChooser chooser([](const ui::FileChooser::Request&, ui::FileChooser::Completion done) { done(std::nullopt); },
                            "/nonexistent");
    TessivarEditor editor(window, host, chooser, [] {});
    const tsv::editor::VXBarControl* bar = editor.slider(std::atoi(argv[1]));
    if (!bar) {
        std::fprintf(stderr, "tsv_editor_layout: parameter %s has no slider\n", argv[1]);
        return 1;
    }
    const ui::Rect f = bar->frame();
    std::printf("%.0f %.0f %.0f %.0f\n", TessivarEditor::kWidth, TessivarEditor::kHeight, f.minX() + 2.0,
                TessivarEditor::kHeight - (f.minY() + f.height() / 2.0));
    return 0;
}
