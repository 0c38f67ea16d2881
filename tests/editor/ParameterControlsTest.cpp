// The editor's parameter controls on their own: the bar slider's gestures beyond its
// plain click and drag (Ctrl-click, double click, Shift-drag, wheel, keys, whole
// numbers), the toggle, the pop-up button, the text field, and the file list of a drop.
#include <gtest/gtest.h>

#include <memory>

#include "editor/BarScale.h"
#include "editor/BitmapDrop.h"
#include "editor/ParameterGestures.h"
#include "editor/ParameterToggle.h"
#include "editor/PopUpButton.h"
#include "editor/VXBarControl.h"
#include "editor/ValueEntryField.h"
#include "platform/ui/FileUriList.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/Window.h"
#include "tests/editor/ActionRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::editor {
namespace {

using ui::Event;
using ui::EventType;
using ui::Point;
using ui::Rect;

// Drives editor controls in a 300 by 100 window with made-up events, then checks the value a
// control holds and the list of actions it sent. A test places a control with add(), which points
// it at the recorder, and feeds it through send() or key(). Drag tests also move the fake clock
// with periodicAt() before they read the value. The recorder keeps adding to its list, so tests
// clear it before a step whose actions are compared alone. The tests after the fixture's need no
// window: they check URI parsing, key text, UTF-8 editing and the choice of a dropped file.
class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture() : window(ui::Size{300, 100}, clock) { window.setDelegate(&recorder); }

    // Hands the control to the window's content view and returns a plain pointer for the test to
    // use.
    template <class T>
    T* add(std::unique_ptr<T> control, double lo, double hi) {
        T* c = window.contentView()->addSubview(std::move(control));
        // Null when the control is not a bar; lo and hi then go unused, which is why toggles and
        // pop-up buttons can be added with placeholder ranges.
        if (auto* bar = dynamic_cast<VXBarControl*>(static_cast<ui::View*>(c))) {
            bar->setMinValue(lo);
            bar->setMaxValue(hi);
            bar->setContinuous(true);
        }
        c->setTarget(&recorder);
        c->setAction(ParameterGestures::kValueChanged);
        window.renderImage();
        return c;
    }
    // The event is stamped with the fake clock, so time passes between two events just where a
    // test moves the clock.
    void send(EventType type, Point p, unsigned modifiers = 0, int clicks = 1, double wheel = 0.0, unsigned key = 0) {
        Event e;
        e.type = type;
        e.locationInWindow = p;
        e.timestamp = clock.now();
        e.modifierFlags = modifiers;
        e.clickCount = clicks;
        e.scrollingDeltaY = wheel;
        e.keySymbol = key;
        window.sendEvent(e);
    }
    // A key carries no location, so a test first picks the receiver with makeFirstResponder(),
    // unless the key is a Tab that moves the focus itself.
    void key(unsigned symbol, const std::string& text = "", unsigned modifiers = 0) {
        Event e;
        e.type = EventType::KeyDown;
        e.keySymbol = symbol;
        e.characters = text;
        e.modifierFlags = modifiers;
        window.sendEvent(e);
    }
    // t is an absolute time, hence the clock.t + step in the callers. The clock must move before
    // the delivery, so that the periodic events run at the new time.
    void periodicAt(double t) {
        clock.t = t;
        window.deliverPeriodicEvents();
    }

    // Declared before the window, whose constructor takes it: members are built in the order of
    // their declaration.
    test::FakeClock clock;
    ui::Window window;
    test::ActionRecorder recorder;
};

using Strings = std::vector<std::string>;
const std::string kChanged = ParameterGestures::kValueChanged;
const std::string kBegan = ParameterGestures::kGestureBegan;
const std::string kEnded = ParameterGestures::kGestureEnded;

TEST_F(ControlsFixture, BarDragIsOneGestureAndCtrlClickAsksForAReset) {
    auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), 0, 1);
    send(EventType::LeftMouseDown, Point{40, 28});
    send(EventType::LeftMouseDragged, Point{70, 28});
    periodicAt(clock.t + 0.06);
    send(EventType::LeftMouseUp, Point{70, 28});
    // The release comes at the point already reached, so it ends the gesture without a second
    // change.
    EXPECT_EQ(recorder.actions(), (Strings{kBegan, kChanged, kEnded}));
    // What counts is the distance dragged, 70 - 40 = 30 points, not where the pointer lies in the
    // bar. With a span of 200 points and a range of 1, the value goes from 0 to 0.15.
    EXPECT_NEAR(bar->floatValue(), 30 / BarScale::kDragSpan, 1e-6);

    recorder.entries.clear();
    // Pressed 30 points away from the last release, so a press wrongly taken as a drag or a jump
    // would show in the value.
    send(EventType::LeftMouseDown, Point{100, 28}, ui::ControlKeyMask);
    send(EventType::LeftMouseUp, Point{100, 28}, ui::ControlKeyMask);
    EXPECT_EQ(recorder.actions(), (Strings{ParameterGestures::kReset}));
    EXPECT_NEAR(bar->floatValue(), 30 / BarScale::kDragSpan, 1e-6);   // the control leaves the reset to its target
}

TEST_F(ControlsFixture, DoubleClickRestoresTheValueBeforeTheFirstPressAndAsksForEntry) {
    auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), 0, 1);
    bar->setDoubleValue(0.2);
    send(EventType::LeftMouseDown, Point{90, 28});
    send(EventType::LeftMouseDragged, Point{100, 28});   // the first press of the double click wobbles
    periodicAt(clock.t + 0.06);
    send(EventType::LeftMouseUp, Point{100, 28});
    // The wobble of 10 points did move the value, from 0.2 to 0.25, so the second press has
    // something to undo.
    EXPECT_NEAR(bar->floatValue(), 0.2 + 10 / BarScale::kDragSpan, 1e-6);
    recorder.entries.clear();
    // The click count of 2 makes this the second press. Going back to 0.2 is a full gesture of its
    // own, and the request for entry follows once that gesture has ended.
    send(EventType::LeftMouseDown, Point{90, 28}, 0, 2);
    EXPECT_NEAR(bar->floatValue(), 0.2f, 1e-6);
    EXPECT_EQ(recorder.actions(), (Strings{kBegan, kChanged, kEnded, ParameterGestures::kEntry}));
}

TEST_F(ControlsFixture, ShiftDragMovesTheValueTenTimesSlowerFromWhereItWas) {
    auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), -1, 1);
    bar->setDoubleValue(0.5);
    send(EventType::LeftMouseDown, Point{20, 28}, ui::ShiftKeyMask);   // no jump to the pointer
    EXPECT_FLOAT_EQ(bar->floatValue(), 0.5f);
    // 50 points would add 0.5 at the plain rate; with Shift they add 0.05, so the value reaches
    // 0.55.
    send(EventType::LeftMouseDragged, Point{70, 28}, ui::ShiftKeyMask);
    periodicAt(clock.t + 0.06);
    // 50 points of the drag span over a range of 2, a tenth of it.
    EXPECT_NEAR(bar->floatValue(), 0.5 + 50 / BarScale::kDragSpan * 2 * 0.1, 1e-6);
    // 9020 points left of the press would take the value to 0.5 - 9.02 = -8.52, far below the
    // minimum.
    send(EventType::LeftMouseDragged, Point{-9000, 28}, ui::ShiftKeyMask);
    periodicAt(clock.t + 0.02);
    EXPECT_FLOAT_EQ(bar->floatValue(), -1.0f);   // kept within the range
    send(EventType::LeftMouseUp, Point{-9000, 28});
}

TEST_F(ControlsFixture, ShiftPressedOrLetGoMidDragGoesOnFromTheValueReached) {
    auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), 0, 1);
    send(EventType::LeftMouseDown, Point{20, 28});
    send(EventType::LeftMouseDragged, Point{60, 28});
    periodicAt(clock.t + 0.06);
    const double plain = 40 / BarScale::kDragSpan;
    EXPECT_NEAR(bar->floatValue(), plain, 1e-6);
    // Shift starts a new stretch at x = 60 and the value 0.2: 40 points at a tenth add 0.02.
    // Counted from the press at x = 20, the slow rate would pull the value back to 0.04.
    send(EventType::LeftMouseDragged, Point{100, 28}, ui::ShiftKeyMask);
    periodicAt(clock.t + 0.02);
    EXPECT_NEAR(bar->floatValue(), plain + 40 / BarScale::kDragSpan * 0.1, 1e-6);
    // Letting go starts another stretch at x = 100 and 0.22, so 20 plain points give 0.32. Counted
    // from the press, the value would jump to 0.5.
    send(EventType::LeftMouseDragged, Point{120, 28});
    periodicAt(clock.t + 0.02);
    EXPECT_NEAR(bar->floatValue(), plain + 4 / BarScale::kDragSpan + 20 / BarScale::kDragSpan, 1e-6);
    send(EventType::LeftMouseUp, Point{120, 28});
}

TEST_F(ControlsFixture, WheelAndKeysStepTheBarFinerWithShiftAndByOneWhenWhole) {
    struct Case {
        bool integral;
        double lo, hi, start;
        // Chooses which input is read: wheel for ScrollWheel, keySymbol for KeyDown. The modifiers
        // go with both.
        EventType how;
        unsigned keySymbol;
        double wheel;
        unsigned modifiers;
        // A plain step is a hundredth of the range, 0.04 for 0 to 4 and 0.6 for -60 to 0, and
        // Shift makes it a tenth of that. Whole-number bars step by 1 even with Shift. Five steps
        // from 3.99 would reach 4.19 and stop at 4.
        double expected;
    } cases[] = {
        {false, 0, 4, 1.0, EventType::ScrollWheel, 0, 1.0, 0, 1.04},
        {false, 0, 4, 1.0, EventType::ScrollWheel, 0, -2.0, 0, 0.92},
        {false, 0, 4, 1.0, EventType::ScrollWheel, 0, 1.0, ui::ShiftKeyMask, 1.004},
        {false, 0, 4, 3.99, EventType::ScrollWheel, 0, 5.0, 0, 4.0},
        {true, 2, 80, 15, EventType::ScrollWheel, 0, 1.0, 0, 16},
        {true, 2, 80, 15, EventType::ScrollWheel, 0, -1.0, ui::ShiftKeyMask, 14},
        {false, -60, 0, -30, EventType::KeyDown, ParameterGestures::kKeyUp, 0, 0, -29.4},
        {false, -60, 0, -30, EventType::KeyDown, ParameterGestures::kKeyLeft, 0, ui::ShiftKeyMask, -30.06},
        {true, 2, 80, 15, EventType::KeyDown, ParameterGestures::kKeyEnd, 0, 0, 80},
        {true, 2, 80, 15, EventType::KeyDown, ParameterGestures::kKeyHome, 0, 0, 2},
    };
    for (const Case& c : cases) {
        auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), c.lo, c.hi);
        bar->setIntegral(c.integral);
        bar->setDoubleValue(c.start);
        // Needed by the key cases; the wheel cases aim at the bar by their location.
        window.makeFirstResponder(bar);
        // The recorder is shared by the cases, so without this the second case would also see the
        // first one's actions.
        recorder.entries.clear();
        if (c.how == EventType::ScrollWheel) send(EventType::ScrollWheel, Point{50, 28}, c.modifiers, 1, c.wheel);
        else key(c.keySymbol, "", c.modifiers);
        EXPECT_NEAR(bar->doubleValue(), c.expected, 1e-5) << c.start << " " << c.wheel << " " << c.keySymbol;
        // One wheel event is one gesture with one change, however many steps it carries, and so is
        // one key press.
        EXPECT_EQ(recorder.actions(), (Strings{kBegan, kChanged, kEnded}));
        // The bars share one rectangle, so the old one goes before the next case sends events
        // there.
        window.contentView()->removeSubview(bar);
    }
}

TEST_F(ControlsFixture, WholeNumberBarRoundsDrags) {
    auto* bar = add(std::make_unique<VXBarControl>(Rect{10, 20, 106, 16}), 2, 80);
    bar->setIntegral(true);
    bar->setDoubleValue(15);
    send(EventType::LeftMouseDown, Point{40, 28});
    send(EventType::LeftMouseDragged, Point{60, 28});   // 15 + 78 * 20 / 200 = 22.8
    periodicAt(clock.t + 0.06);
    EXPECT_FLOAT_EQ(bar->floatValue(), 23.0f);
    // The drag is counted from the starting 15, not from the rounded 23. Going back 19 points from
    // 23 would give 15.59 and round to 16.
    send(EventType::LeftMouseDragged, Point{41, 28});   // 15 + 0.39
    periodicAt(clock.t + 0.02);
    EXPECT_FLOAT_EQ(bar->floatValue(), 15.0f);
    send(EventType::LeftMouseUp, Point{41, 28});
}

TEST_F(ControlsFixture, ToggleFlipsOnClickSpaceAndWheelAndResetsOnCtrlClick) {
    auto* t = add(std::make_unique<ParameterToggle>(Rect{10, 20, 100, 18}, "Reverse L"), 0, 1);
    send(EventType::LeftMouseDown, Point{20, 25});
    EXPECT_FALSE(t->isOn());   // a toggle acts at the release, inside it
    send(EventType::LeftMouseUp, Point{20, 25});
    EXPECT_TRUE(t->isOn());
    // A click is reported like a drag, as a whole gesture, so the target needs no special case for
    // it.
    EXPECT_EQ(recorder.actions(), (Strings{kBegan, kChanged, kEnded}));
    send(EventType::LeftMouseDown, Point{20, 25});
    send(EventType::LeftMouseUp, Point{200, 25});   // released outside: nothing
    EXPECT_TRUE(t->isOn());
    window.makeFirstResponder(t);
    key(ParameterGestures::kKeySpace, " ");
    EXPECT_FALSE(t->isOn());
    // The wheel does not flip the toggle: a positive delta means on, which is why repeating it
    // below changes nothing.
    send(EventType::ScrollWheel, Point{20, 25}, 0, 1, 1.0);
    EXPECT_TRUE(t->isOn());
    recorder.entries.clear();
    send(EventType::ScrollWheel, Point{20, 25}, 0, 1, 1.0);   // already on: no change, nothing sent
    EXPECT_TRUE(recorder.entries.empty());
    send(EventType::LeftMouseDown, Point{20, 25}, ui::ControlKeyMask);
    send(EventType::LeftMouseUp, Point{20, 25}, ui::ControlKeyMask);
    // Press and release together send one reset and no change, so the Ctrl-click did not also flip
    // the toggle.
    EXPECT_EQ(recorder.actions(), (Strings{ParameterGestures::kReset}));
}

TEST_F(ControlsFixture, PopUpButtonOpensItsMenuAndStepsThroughItsRange) {
    int built = 0;
    auto* p = add(std::make_unique<PopUpButton>(Rect{10, 20, 120, 18}, "Bitmap L",
                                                [&] {
                                                    // Counts the builds, to show that one opening builds
                                                    // the menu once.
                                                    ++built;
                                                    auto m = std::make_unique<ui::Menu>("Choices");
                                                    m->addItemWithTitle("A", "pick:", "");
                                                    return m;
                                                }),
                  0, 0);
    // The button takes its range from here, not from the bounds given to add().
    p->setStepRange(0, 3);
    send(EventType::LeftMouseDown, Point{20, 25});
    // No release has been sent: the press alone opens the menu.
    ASSERT_NE(window.contextMenu(), nullptr);
    EXPECT_EQ(window.contextMenu()->title(), "Choices");
    EXPECT_EQ(window.contextMenuView(), p);
    EXPECT_EQ(built, 1);
    // Closed here so that the null check at the end proves the Ctrl press opened no menu.
    window.closeContextMenu();
    // Towards the user steps down the list; the ends hold.
    for (int i = 0; i < 5; ++i) send(EventType::ScrollWheel, Point{20, 25}, 0, 1, -1.0);
    // Five steps over a range of 0 to 3 must run into the end, whatever value they start from.
    EXPECT_DOUBLE_EQ(p->doubleValue(), 3.0);
    window.makeFirstResponder(p);
    // Up goes to the entry above, so it lowers the value, the reverse of a bar.
    key(ParameterGestures::kKeyUp);
    EXPECT_DOUBLE_EQ(p->doubleValue(), 2.0);
    recorder.entries.clear();
    send(EventType::LeftMouseDown, Point{20, 25}, ui::ControlKeyMask);
    EXPECT_EQ(recorder.actions(), (Strings{ParameterGestures::kReset}));
    EXPECT_EQ(window.contextMenu(), nullptr);
}

TEST_F(ControlsFixture, TabMovesTheFocusThroughTheControlsInBothDirections) {
    auto* a = add(std::make_unique<VXBarControl>(Rect{10, 20, 50, 16}), 0, 1);
    auto* b = add(std::make_unique<ParameterToggle>(Rect{70, 20, 50, 16}, "B"), 0, 1);
    // No menu builder is needed, as this button gets the focus but is never opened.
    auto* c = add(std::make_unique<PopUpButton>(Rect{130, 20, 50, 16}, "C", nullptr), 0, 0);
    // X keysyms. Shift+Tab commonly arrives as a symbol of its own, ISO_Left_Tab, rather than as
    // Tab with a modifier.
    const unsigned kTab = 0xff09, kLeftTab = 0xfe20;
    // Nothing has been given the focus yet, so the first Tab goes to the first control added.
    key(kTab);
    EXPECT_EQ(window.firstResponder(), a);
    key(kTab);
    EXPECT_EQ(window.firstResponder(), b);
    key(kTab);
    key(kTab);
    EXPECT_EQ(window.firstResponder(), a);   // round again
    key(kLeftTab, "", ui::ShiftKeyMask);
    EXPECT_EQ(window.firstResponder(), c);
}

TEST_F(ControlsFixture, EntryFieldAcceptsOnReturnKeepsARefusedTextAndCancelsOnEscape) {
    std::vector<std::string> accepted;
    int cancelled = 0;
    // The accept callback captures this by reference, so changing it later changes the next
    // answer.
    bool take = false;
    // Added without add(): the field reports through its two callbacks, not through a target and
    // the recorder.
    auto* field = window.contentView()->addSubview(std::make_unique<ValueEntryField>(
        Rect{10, 20, 100, 18}, "0.25 s",
        [&](const std::string& text) {
            accepted.push_back(text);
            return take;
        },
        [&] { ++cancelled; }));
    window.makeFirstResponder(field);
    key('1', "1");   // the proposed text is replaced by the first key
    key('x', "x");
    key(0xff08);     // BackSpace
    key('.', ".");
    key('5', "5");
    key(0xff1b - 1, "\x1a");   // a control character is not typed
    EXPECT_EQ(field->text(), "1.5");
    key(0xff0d);
    // The callback returned false, so the field stays open with its text and marks it as refused.
    EXPECT_TRUE(field->isRefused());
    take = true;
    // Typing adds to the kept text, giving "1.50", and clears the refusal.
    key('0', "0");
    EXPECT_FALSE(field->isRefused());
    key(0xff8d);   // keypad Enter
    EXPECT_EQ(accepted, (Strings{"1.5", "1.50"}));
    key(0xff1b);
    EXPECT_EQ(cancelled, 1);
}

TEST(FileUriList, OnlyLocalFileUrisBecomePaths) {
    // Four of the eight URIs survive. A broken escape drops its line, as does %00, since a NUL
    // would cut the path short in C file calls. A query is left off the path. Lines may end in
    // CRLF or LF, and the last needs no ending.
    const std::string list =
        "# a comment\r\n"
        "file:///home/user/My%20Pictures/a.png\r\n"
        "file://localhost/tmp/b.png\r\n"
        "file://otherhost/tmp/c.png\r\n"
        "http://example.com/d.png\r\n"
        "file:///tmp/bad%zzescape.png\r\n"
        "file:///tmp/nul%00.png\r\n"
        "file:///tmp/e.png?query\n"
        "file:///tmp/f.png";
    EXPECT_EQ(ui::FileUriList::parse(list),
              (Strings{"/home/user/My Pictures/a.png", "/tmp/b.png", "/tmp/e.png", "/tmp/f.png"}));
    EXPECT_TRUE(ui::FileUriList::parse("").empty());
    EXPECT_EQ(ui::FileUriList::pathOf("file://"), "");
}

// Every form of a local file URI that RFC 8089 allows, with the scheme and the host
// name in any case; nothing that names another machine or no absolute path.
TEST(FileUriList, AcceptsEveryLocalFormInAnyCase) {
    // An empty path stands for a refusal. The scheme has to match as a whole, so "files:" fails,
    // and what follows it must lead to an absolute path.
    const std::pair<const char*, const char*> cases[] = {
        {"file:/abs/path.png", "/abs/path.png"},
        {"file:///abs/path.png", "/abs/path.png"},
        {"file://localhost/abs/path.png", "/abs/path.png"},
        {"FILE:///abs/path.png", "/abs/path.png"},
        {"File:/abs/My%20path.png", "/abs/My path.png"},
        {"file://LocalHost/abs/path.png", "/abs/path.png"},
        {"file:relative.png", ""},
        {"file:", ""},
        {"file://server/abs/path.png", ""},
        {"files:///abs/path.png", ""},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(ui::FileUriList::pathOf(uri), path) << uri;
}

// What a key types, as UTF-8: XLookupString's bytes are Latin-1, the keysym says which
// character it is.
TEST(KeyText, IsTheKeysCharacterInUtf8) {
    struct Case {
        // A Latin-1 keysym equals its code point. A Unicode keysym is the code point plus
        // 0x1000000, so 0x1000416 is U+0416, in UTF-8 D0 96.
        unsigned long keysym;
        std::string latin1;  // what XLookupString gave
        // Empty when no text can be given. For 0x6c6 the byte C6 would read as a different, Latin
        // letter, so it is not used.
        std::string text;
    };
    const Case cases[] = {
        {0x65, "e", "e"},
        {0xe9, "\xE9", "\xC3\xA9"},                 // eacute
        {0xdf, "\xDF", "\xC3\x9F"},                 // ssharp
        {0x1000416, "", "\xD0\x96"},                // Cyrillic Zhe, as a Unicode keysym
        {0x10065e5, "", "\xE6\x97\xA5"},            // a CJK character
        {0xff0d, "\r", "\r"},                        // Return
        {0xff08, "\b", "\b"},                        // BackSpace
        {0xffb5, "5", "5"},                          // keypad 5
        {0xffe1, "", ""},                            // Shift
        {0x6c6, "\xC6", ""},                         // a legacy Cyrillic keysym: no Latin-1 guess
    };
    for (const Case& c : cases) EXPECT_EQ(ui::Utf8::keyText(c.keysym, c.latin1), c.text) << std::hex << c.keysym;
}

// Text is edited and cut by whole characters, so that what is shown and sent stays
// UTF-8.
TEST(Utf8Text, EditsAndCutsWholeCharacters) {
    // The literal is split because a hex escape runs on over hex digits: unsplit, the c of "cho"
    // would join \xA9.
    std::string name = "\xC3\xA9" "cho\xE6\xBC\xA2";   // "écho漢"
    ui::Utf8::popBack(name);
    EXPECT_EQ(name, "\xC3\xA9" "cho");
    ui::Utf8::popFront(name);
    EXPECT_EQ(name, "cho");
    // A continuation byte with no lead byte. popBack() must remove it alone and not walk back over
    // the b.
    std::string stray = "ab\xBC";
    ui::Utf8::popBack(stray);
    EXPECT_EQ(stray, "ab");
    // Byte 5 falls inside the second three-byte character, so the cut moves back to 3.
    EXPECT_EQ(ui::Utf8::cutLength("\xE6\xBC\xA2\xE6\xBC\xA2", 5), 3u);
    // A byte that is not part of a whole character becomes U+FFFD, one for each byte: E9 gives
    // one, the cut-off E6 BC gives two.
    EXPECT_EQ(ui::Utf8::valid("a\xE9" "b\xE6\xBC"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(BitmapDrop, TakesTheFirstRegularPngFileAndSaysWhyItRefuses) {
    tsv::test::ScratchFolder dir;
    // The capitals matter: the extension is matched in any case.
    const std::string png = dir.write("picture.PNG", "not checked here: the plug-in reads it");
    const std::string text = dir.write("notes.txt", "x");
    std::string why;
    // An unsuitable file does not end the search: the text file is passed over, and no reason is
    // left behind once a picture is found.
    EXPECT_EQ(BitmapDrop::choose({text, png}, why), png);
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(BitmapDrop::choose({text}, why), std::nullopt);
    EXPECT_NE(why.find("PNG"), std::string::npos);
    EXPECT_EQ(BitmapDrop::choose({dir.file("missing.png")}, why), std::nullopt);
    EXPECT_NE(why.find("cannot be read"), std::string::npos);
    EXPECT_EQ(BitmapDrop::choose({dir.file("")}, why), std::nullopt);   // a folder
    EXPECT_EQ(BitmapDrop::choose({"relative.png"}, why), std::nullopt);
    EXPECT_EQ(BitmapDrop::choose({}, why), std::nullopt);
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace tsv::editor
