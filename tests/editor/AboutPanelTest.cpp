// The about panel: which navigations load, go out or are dropped, how links reach the
// desktop's handler, the page resource and its text view.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/AboutNavigationPolicy.h"
#include "editor/AboutPageText.h"
#include "editor/AboutTextView.h"
#include "editor/NSAboutPanelController.h"
#include "platform/ui/SteadyClock.h"
#include "platform/ui/Window.h"
#include "platform/ui/Workspace.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::editor {
namespace {

using Decision = AboutNavigationPolicy::Decision;

TEST(AboutLinks, OnlyWebAndMailLinksAreHandedOn) {
    // The scheme is matched without regard to case, web links need "//" and a host, and mail links
    // need an address. A space or line break anywhere rejects the URL, and so does a leading dash,
    // which a launcher could read as an option.
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://vellacor.example.com/tessivar", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:support@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"http:", false},
        {"https:/missing-slash", false},
        {"mailto:", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"-https://example.com", false},
        {"relative/page.html", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::Workspace::isOpenableUrl(c.url), c.openable) << c.url;
}

TEST(AboutLinks, MailLinksKeepOnlySubjectAndBody) {
    // Field names are compared after percent-decoding and without regard to case, but the fields
    // that stay keep their spelling: "%61ttach" is dropped as "attach", while "%62ody=y" stays as
    // written. A fragment is cut off, a mail link left without a recipient becomes empty, and web
    // links pass through unchanged.
    const struct {
        const char* url;
        const char* handed_on;
    } cases[] = {
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi&body=Text", "mailto:a@example.com?subject=Hi&body=Text"},
        {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi&attach=~/.ssh/id_rsa&body=x", "mailto:a@example.com?subject=Hi&body=x"},
        {"mailto:a@example.com?ATTACHMENT=/x&Subject=Hi", "mailto:a@example.com?Subject=Hi"},
        {"mailto:a@example.com?%61ttach=/x&%62ody=y", "mailto:a@example.com?%62ody=y"},
        {"mailto:a@example.com?cc=b@example.com&bcc=c@example.com&to=d@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi#attach=/x", "mailto:a@example.com?subject=Hi"},
        {"mailto:?attach=/etc/passwd", ""},
        {"https://example.com/?attach=x", "https://example.com/?attach=x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::Workspace::openableUrl(c.url), c.handed_on) << c.url;

    tsv::test::ScratchFolder dir;
    const std::string launcher = dir.script("launcher", "printf '%s\\n' \"$1\" > \"" + dir.file("args") + "\"\n");
    auto process = ui::Workspace::openURL("mailto:a@example.com?attach=/etc/passwd&subject=x", launcher);
    ASSERT_TRUE(process);
    // The file is complete only once the launcher has ended, so the wait has to come before the
    // read.
    process->wait();
    EXPECT_EQ(dir.read("args"), "mailto:a@example.com?subject=x\n");
}

TEST(AboutLinks, PolicyLoadsOnlyThePageItself) {
    const AboutNavigationPolicy policy(AboutNavigationPolicy::fileUrlForPath("/opt/lv2/tessivar.lv2/tessivarabout.html"));
    EXPECT_EQ(policy.pageUrl(), "file:///opt/lv2/tessivar.lv2/tessivarabout.html");
    // A fragment doesn't count when a URL is compared with the page, so "#links" still loads.
    // Another file in the same folder is ignored, not handed off, because only web and mail links
    // go out.
    struct Case {
        const char* url;
        Decision decision;
    } cases[] = {
        {"file:///opt/lv2/tessivar.lv2/tessivarabout.html", Decision::Load},
        {"file:///opt/lv2/tessivar.lv2/tessivarabout.html#links", Decision::Load},
        {"file:///opt/lv2/tessivar.lv2/other.html", Decision::Ignore},
        {"https://vellacor.example.com/tessivar", Decision::HandOff},
        {"mailto:support@vellacor.example.com", Decision::HandOff},
        {"about:blank", Decision::Ignore},
        {"data:text/html,hello", Decision::Ignore},
    };
    for (const Case& c : cases) EXPECT_EQ(policy.decide(c.url), c.decision) << c.url;
    // An unescaped "#" would start a fragment and a bare "%" an escape, so both are encoded along
    // with the space; the slashes stay.
    EXPECT_EQ(AboutNavigationPolicy::fileUrlForPath("/a b/p#q%.html"), "file:///a%20b/p%23q%25.html");
}

TEST(AboutLinks, LinkGoesToTheLauncherAsItsOnlyArgument) {
    tsv::test::ScratchFolder dir;
    // Writes the argument count and then the first argument. The expected "1" and the unchanged
    // ";", "&" and "$(id)" show that no shell splits or expands the link on its way.
    const std::string launcher =
        dir.script("launcher", "printf '%s\\n' \"$#\" \"$1\" > \"" + dir.file("args") + "\"\n");
    auto process = ui::Workspace::openURL("https://example.com/a;b&c=$(id)", launcher);
    ASSERT_TRUE(process);
    process->wait();
    EXPECT_EQ(process->exitStatus(), 0);
    EXPECT_EQ(dir.read("args"), "1\nhttps://example.com/a;b&c=$(id)\n");

    // The result tests false both for a refused URL and for a launcher that can't be started.
    EXPECT_FALSE(ui::Workspace::openURL("file:///etc/passwd", launcher));
    EXPECT_FALSE(ui::Workspace::openURL("https://example.com", dir.file("no-such-launcher")));
}

// Returns an empty string when the file can't be opened, so callers must check for that before
// they trust a search that finds nothing.
std::string readResource(const std::string& name) {
    std::ifstream in(std::string(TSV_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AboutPage, ShippedPageNamesTheProductAndHasOnlyAllowedLinks) {
    const std::string html = readResource("tessivarabout.html");
    // On an empty page the script check below would pass without having looked at anything.
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("<script"), std::string::npos);
    const AboutPageText page = AboutPageText::parse(html);
    EXPECT_EQ(page.title(), "About Tessivar");
    std::string all;
    int links = 0;
    bool mail = false;
    for (const auto& block : page.blocks()) {
        all += block.text() + "\n";
        for (const auto& run : block.runs) {
            if (run.href.empty()) continue;
            ++links;
            EXPECT_TRUE(ui::Workspace::isOpenableUrl(run.href)) << run.href;
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            mail = mail || run.href.rfind("mailto:", 0) == 0;
        }
    }
    EXPECT_NE(all.find("Tessivar"), std::string::npos);
    EXPECT_NE(all.find("Vellacor"), std::string::npos);
    EXPECT_NE(all.find("Version 1.0"), std::string::npos);
    EXPECT_GE(links, 3);
    EXPECT_TRUE(mail);
}

TEST(AboutPage, TextOfAPageKeepsBlocksLinksAndEntities) {
    const AboutPageText page = AboutPageText::parse(
        "<html><head><title>T &amp; U</title><style>p { color: red }</style>"
        "<script>document.write('no')</script></head><body>"
        "<h1>Big  Title</h1><!-- a <p>comment</p> -->"
        "<p>Some\n   text with <a href=\"https://example.com/x?a=1&amp;b=2\">a link</a> inside &copy; 2024</p>"
        "<ul><li>one</li><li><a href='mailto:me@example.com'>two</a></li></ul>"
        "<p>line<br>break &#169;&#x41;</p></body></html>");
    EXPECT_EQ(page.title(), "T & U");
    // The six blocks are the heading, the first paragraph, two list items, and two from the last
    // paragraph, which the line break splits. The script, style and comment add none. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(page.blocks().size(), 6u);
    EXPECT_EQ(page.blocks()[0].kind, AboutPageText::BlockKind::Heading1);
    EXPECT_EQ(page.blocks()[0].text(), "Big Title");
    const auto& p = page.blocks()[1];
    ASSERT_EQ(p.runs.size(), 3u);
    // Whitespace collapses to one space, and a space between two runs goes to the start of the
    // later one. That is why this run ends without a space and the link's text begins with one.
    EXPECT_EQ(p.runs[0].text, "Some text with");
    EXPECT_EQ(p.runs[1].href, "https://example.com/x?a=1&b=2");
    EXPECT_EQ(p.runs[1].text, " a link");
    EXPECT_EQ(p.runs[2].text, " inside \xC2\xA9 2024");
    EXPECT_EQ(page.blocks()[2].kind, AboutPageText::BlockKind::ListItem);
    EXPECT_EQ(page.blocks()[3].runs[0].href, "mailto:me@example.com");
    EXPECT_EQ(page.blocks()[4].text(), "line");
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    EXPECT_EQ(page.blocks()[5].text(), "break \xC2\xA9" "A");
}

TEST(AboutPage, PageComesFromThePluginBundle) {
    EXPECT_EQ(NSAboutPanelController::pagePathInBundle("/usr/lib/lv2/tessivar.lv2/"),
              "/usr/lib/lv2/tessivar.lv2/tessivarabout.html");
    EXPECT_EQ(NSAboutPanelController::pagePathInBundle("/usr/lib/lv2/tessivar.lv2"),
              "/usr/lib/lv2/tessivar.lv2/tessivarabout.html");
}

// Tries up to 500 times with 10 ms between tries, so it gives up after about five seconds. The
// condition runs again on each try, which lets callers poll the panel inside it.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AboutPanel, HtmlViewRunsAsItsOwnProcessWithThePageFromTheBundle) {
    tsv::test::ScratchFolder bundle;
    bundle.write("tessivarabout.html", "<p>bundle page</p>");
    // The working folder has a page of the same name; the panel must not use it.
    tsv::test::ScratchFolder host;
    host.write("tessivarabout.html", "<p>host page</p>");
    // Takes the place of the HTML viewer in the bundle: it writes each argument on its own line
    // and exits at once.
    const std::string viewer = bundle.script(
        "tessivar_about", "printf '%s\\n' \"$@\" > \"" + bundle.file("args") + "\"\nexit 0\n");
    NSAboutPanelController::Options options;
    options.bundlePath = bundle.root().string();
    options.linkLauncher = "launcher-name";
    ui::SteadyClock clock;
    NSAboutPanelController about(options, nullptr, clock);
    about.showWindow();
    EXPECT_EQ(about.presentation(), NSAboutPanelController::Presentation::HtmlViewProcess);
    // The panel is polled before each look at its state, so that it can notice that the viewer has
    // ended. By then the argument file is complete and can be read.
    ASSERT_TRUE(waitFor([&] {
        about.poll();
        return about.presentation() == NSAboutPanelController::Presentation::Hidden;
    }));
    EXPECT_EQ(bundle.read("args"), bundle.file("tessivarabout.html") + "\nlauncher-name\n");
}

TEST(AboutPanel, FollowedLinksGoToTheLauncherAndNeverToOtherSchemes) {
    tsv::test::ScratchFolder dir;
    // Appends with ">>" because two links are opened in this test, and the second launch would
    // otherwise overwrite the first.
    const std::string launcher = dir.script("launcher", "printf '%s\\n' \"$1\" >> \"" + dir.file("opened") + "\"\n");
    NSAboutPanelController::Options options;
    options.bundlePath = dir.root().string();
    options.linkLauncher = launcher;
    ui::SteadyClock clock;
    NSAboutPanelController about(options, nullptr, clock);
    EXPECT_TRUE(about.webViewDecidePolicyForNavigationAction("https://vellacor.example.com/"));
    EXPECT_FALSE(about.webViewDecidePolicyForNavigationAction("file:///etc/hosts"));
    // The result tells whether a link was handed on, not whether a page may load, so the page's
    // own URL gives false as well.
    EXPECT_FALSE(about.webViewDecidePolicyForNavigationAction(about.policy().pageUrl()));
    EXPECT_TRUE(about.webViewDecidePolicyForNavigationAction("mailto:support@vellacor.example.com"));
    // The launchers run as separate processes and may finish in either order. Both links must be
    // in the file before the check for "file:" below means anything.
    ASSERT_TRUE(waitFor([&] {
        about.poll();
        const std::string opened = dir.read("opened");
        return opened.find("mailto:") != std::string::npos && opened.find("https:") != std::string::npos;
    }));
    EXPECT_EQ(dir.read("opened").find("file:"), std::string::npos);
}

TEST(AboutPanel, TextViewHandsClickedLinksOn) {
    std::vector<std::string> followed;
    ui::Window window(ui::Size{400, 300});
    // The callback holds a reference to the vector, which is declared before the window and so
    // outlives it.
    auto* view = window.setContentView(std::make_unique<AboutTextView>(
        ui::Rect{0, 0, 400, 300},
        AboutPageText::parse("<h1>Tessivar</h1><p>Visit <a href=\"https://example.com/\">the site</a> today.</p>"),
        [&](const std::string& url) { followed.push_back(url); }));
    // Stays null when no fragment carries a link, and the assertion below then ends the test
    // before the pointer is used.
    const AboutTextView::Fragment* link = nullptr;
    for (const auto& f : view->fragments())
        if (!f.href.empty()) link = &f;
    ASSERT_NE(link, nullptr);
    // The view fills the window from (0, 0), so the fragment's rectangle serves directly as window
    // coordinates.
    const ui::Point centre{link->rect.minX() + link->rect.width() / 2, link->rect.minY() + link->rect.height() / 2};
    EXPECT_EQ(window.cursorAt(centre), ui::Cursor::PointingHand);

    // Press and release share one event object and differ only in type, so both land on the same
    // point.
    auto click = [&](ui::Point p) {
        ui::Event e;
        e.type = ui::EventType::LeftMouseDown;
        e.locationInWindow = p;
        window.sendEvent(e);
        e.type = ui::EventType::LeftMouseUp;
        window.sendEvent(e);
    };
    click(ui::Point{5, 5});   // outside any link
    EXPECT_TRUE(followed.empty());
    click(centre);
    // Comparing the whole vector also proves that one click calls the callback just once.
    EXPECT_EQ(followed, (std::vector<std::string>{"https://example.com/"}));
}

}  // namespace
}  // namespace tsv::editor
