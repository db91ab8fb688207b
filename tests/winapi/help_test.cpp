// WinHelpA: the viewer opens on the help file in the user's language, found
// beside the executable, falls back to the other language and folder, says
// when the file is missing, and closes on HELP_QUIT of the window that opened it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "src/internal.h"
#include "testing.h"

namespace {

namespace fs = std::filesystem;

// The handle is just a number cast to the type, with no window behind it. The tests use 0x10 and
// 0x20, so TearDown must name any further number used here for its viewer to be closed.
HWND fakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Help files under the test program's folder, named after the running test
// (tests run in parallel), removed again at the end.
class HelpFiles {
public:
    // Must be constructed inside a running test, because current_test_info() is null outside one.
    HelpFiles() {
        app_ = QCoreApplication::applicationDirPath().toStdString();
        // The prefix is exactly six characters long, and hlp() relies on that when it cuts it off
        // with substr(6).
        stem_ = std::string("probe-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The files on disk are all lower case, while hlp() puts a capital P in front. The cast
        // matters because tolower is undefined for negative char values.
        for (char &c : stem_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ~HelpFiles() {
        // Removes the files but leaves the folders that add() created, which other tests running
        // in parallel may be using.
        for (const fs::path &path : written_) fs::remove(path);
    }
    // folder: "help" or "../share/ruvo/help"; language: "en" or "de".
    std::string add(const std::string &folder, const std::string &language, const std::string &title) {
        fs::path path = fs::path(app_) / folder / (stem_ + "." + language + ".html");
        // Does nothing when the folder already exists, so several files can share one.
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a viewer can read it. The "Body en" or "Body de" line shows in the
        // viewer's text which file was loaded.
        std::ofstream(path) << "<html><head><meta charset=\"utf-8\"><title>" << title << "</title></head><body><h1>"
                            << title << "</h1><p>Body " << language << "</p></body></html>";
        written_.push_back(path);
        // Resolves the ".." of the shared folder and any symbolic links. Callers put the viewer's
        // path through the same function, so the two strings can be compared.
        return fs::weakly_canonical(path).string();
    }
    // The name the program would pass, "Probe-….hlp".
    std::string hlp() const { return "Probe-" + stem_.substr(6) + ".hlp"; }
    const std::string &stem() const { return stem_; }

private:
    std::string app_;
    std::string stem_;
    std::vector<fs::path> written_;
};

class Help : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so no viewer of these two handles is carried into the next
    // test. LANG belongs to the whole process and has to be put back for the same reason.
    void TearDown() override {
        for (uintptr_t n : {0x10, 0x20}) WinHelpA(fakeWindow(n), nullptr, HELP_QUIT, 0);
        setenv("LANG", "C.UTF-8", 1);
    }
};

TEST_F(Help, OpensTheFileInTheUsersLanguageAndClosesOnQuit) {
    HelpFiles files;
    std::string english = files.add("help", "en", "Probe Help");
    std::string german = files.add("help", "de", "Probe Hilfe \xC3\xBC");
    HWND window = fakeWindow(0x10);

    ASSERT_TRUE(WinHelpA(window, files.hlp().c_str(), HELP_CONTENTS, 0));
    // The info is a snapshot, so it is fetched again after each call that changes the viewer.
    winapi::testing::HelpViewerInfo info = winapi::testing::helpViewer(window);
    EXPECT_TRUE(info.open);
    EXPECT_EQ(fs::weakly_canonical(info.file).string(), english);
    EXPECT_EQ(info.title, "Probe Help");
    EXPECT_NE(info.text.find("Body en"), std::string::npos) << info.text;

    EXPECT_TRUE(WinHelpA(window, files.hlp().c_str(), HELP_QUIT, 0));
    EXPECT_FALSE(winapi::testing::helpViewer(window).open);

    // The language changes within the running process, so the next open has to go by the new value
    // and not by one remembered from the first.
    setenv("LANG", "de_DE.UTF-8", 1);
    ASSERT_TRUE(WinHelpA(window, files.hlp().c_str(), HELP_CONTENTS, 0));
    info = winapi::testing::helpViewer(window);
    EXPECT_EQ(fs::weakly_canonical(info.file).string(), german);
    EXPECT_EQ(info.title, "Probe Hilfe \xC3\xBC");
}

TEST_F(Help, FallsBackToTheOtherLanguageAndTheSharedFolder) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> present;  // folder, language
        const char *lang;
        std::pair<std::string, std::string> expected;
    };
    // Together the cases fix the search order. For an English user it is English beside the
    // program, then English under share, then German beside the program.
    const std::vector<Case> cases = {
        {"only German, English user", {{"help", "de"}}, "C.UTF-8", {"help", "de"}},
        {"only English, German user", {{"help", "en"}}, "de_AT.UTF-8", {"help", "en"}},
        {"installed under share", {{"../share/ruvo/help", "en"}}, "C.UTF-8", {"../share/ruvo/help", "en"}},
        {"beside the program first", {{"help", "en"}, {"../share/ruvo/help", "en"}}, "C.UTF-8", {"help", "en"}},
        {"the language before the folder",
         {{"help", "de"}, {"../share/ruvo/help", "en"}},
         "C.UTF-8",
         {"../share/ruvo/help", "en"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Constructed anew on each pass: the stem is the same for all cases, so a file left from
        // one case could satisfy the next.
        HelpFiles files;
        std::string expected;
        for (const auto &[folder, language] : c.present) {
            std::string path = files.add(folder, language, "T");
            // The expected pair must be among those present, otherwise the path stays empty and
            // the comparison below fails.
            if (std::make_pair(folder, language) == c.expected) expected = path;
        }
        setenv("LANG", c.lang, 1);
        HWND window = fakeWindow(0x10);
        // A Windows path and upper case name the same file.
        std::string name = "C:\\Games\\" + files.hlp();
        // For this test the name becomes C:\GAMES\PROBE-FALLSBACK….HLP, yet it must find the
        // lower-case probe-fallsback….en.html.
        for (char &ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(WinHelpA(window, name.c_str(), HELP_CONTENTS, 0));
        EXPECT_EQ(fs::weakly_canonical(winapi::testing::helpViewer(window).file).string(), expected);
        WinHelpA(window, nullptr, HELP_QUIT, 0);
    }
}

TEST_F(Help, AMissingFileIsReportedByTheViewer) {
    struct Case {
        const char *lang;
        const char *message;
    };
    for (const Case &c : {Case{"C.UTF-8", "The help file Nowhere.hlp could not be found."},
                          Case{"de_DE.UTF-8", "Die Hilfedatei Nowhere.hlp wurde nicht gefunden."}}) {
        setenv("LANG", c.lang, 1);
        HWND window = fakeWindow(0x10);
        // The call succeeds even though there is no such file, because a viewer opens to show the
        // message.
        ASSERT_TRUE(WinHelpA(window, "Nowhere.hlp", HELP_CONTENTS, 0));
        winapi::testing::HelpViewerInfo info = winapi::testing::helpViewer(window);
        EXPECT_TRUE(info.open);
        EXPECT_EQ(info.file, "");
        // The message keeps the spelling that was passed in, while the places searched are listed
        // with the lower-case file name. The English name is listed for the German user too, since
        // both languages are tried.
        EXPECT_NE(info.text.find(c.message), std::string::npos) << info.text;
        // It names where it looked.
        EXPECT_NE(info.text.find("nowhere.en.html"), std::string::npos) << info.text;
        WinHelpA(window, nullptr, HELP_QUIT, 0);
    }
}

// Counts the viewers of all windows together. A closed viewer that still exists as a hidden widget
// is left out.
int openViewers() {
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QTextBrowser *>()) ++count;
    return count;
}

// The buttons' mnemonics differ in either language, and Esc closes the
// viewer wherever its focus is.
TEST_F(Help, EscClosesTheViewerAndNoTwoButtonsShareAMnemonic) {
    HelpFiles files;
    // Both languages are present, so neither pass falls back to the other one.
    files.add("help", "en", "Probe");
    files.add("help", "de", "Probe");
    for (const char *lang : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        setenv("LANG", lang, 1);
        ASSERT_TRUE(WinHelpA(fakeWindow(0x10), files.hlp().c_str(), HELP_CONTENTS, 0));
        QWidget *viewer = winapi::helpViewerOf(fakeWindow(0x10)).window;
        ASSERT_NE(viewer, nullptr);
        std::set<QChar> mnemonics;
        const QList<QPushButton *> buttons = viewer->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            const QString text = button->text();
            const qsizetype amp = text.indexOf(u'&');
            ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString();
            // insert() reports false for a letter already in the set. Lower-casing first makes
            // "&C" and "&c" clash, as they do on the keyboard.
            EXPECT_TRUE(mnemonics.insert(text[amp + 1].toLower()).second) << text.toStdString();
        }
        EXPECT_EQ(mnemonics.size(), 3u);

        // From the text and from a button alike.
        for (bool onButton : {false, true}) {
            // On the first pass the viewer is already open. On the second, Esc has closed it and
            // this opens it again, which is why the widget is looked up afresh.
            ASSERT_TRUE(WinHelpA(fakeWindow(0x10), files.hlp().c_str(), HELP_CONTENTS, 0));
            QWidget *open = winapi::helpViewerOf(fakeWindow(0x10)).window;
            ASSERT_NE(open, nullptr);
            winapi::testing::processEvents();  // the viewer becomes the active window
            QWidget *focus = onButton ? static_cast<QWidget *>(open->findChildren<QPushButton *>().back())
                                      : static_cast<QWidget *>(open->findChild<QTextBrowser *>());
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Delivered synchronously, so the viewer's state can be checked at once, and the event
            // may live on the stack.
            QApplication::sendEvent(focus, &press);
            EXPECT_FALSE(winapi::testing::helpViewer(fakeWindow(0x10)).open);
        }
    }
}

TEST_F(Help, EachWindowHasOneViewerAndQuitClosesOnlyItsOwn) {
    HelpFiles files;
    files.add("help", "en", "Probe");
    HWND first = fakeWindow(0x10), second = fakeWindow(0x20);
    // Later counts are relative to this one, so a viewer that was already open does not upset
    // them.
    int before = openViewers();

    EXPECT_TRUE(WinHelpA(second, files.hlp().c_str(), HELP_QUIT, 0));  // none open: nothing happens
    ASSERT_TRUE(WinHelpA(first, files.hlp().c_str(), HELP_CONTENTS, 0));
    ASSERT_TRUE(WinHelpA(first, files.hlp().c_str(), HELP_CONTENTS, 0));  // raises the same viewer
    EXPECT_EQ(openViewers(), before + 1);

    EXPECT_TRUE(WinHelpA(second, files.hlp().c_str(), HELP_QUIT, 0));
    EXPECT_TRUE(winapi::testing::helpViewer(first).open);
    EXPECT_FALSE(winapi::testing::helpViewer(second).open);

    ASSERT_TRUE(WinHelpA(second, files.hlp().c_str(), HELP_CONTENTS, 0));
    EXPECT_EQ(openViewers(), before + 2);
    // Closes the viewer opened first while the later one stays, the reverse of the check above.
    // TearDown closes the one that remains.
    WinHelpA(first, nullptr, HELP_QUIT, 0);
    EXPECT_FALSE(winapi::testing::helpViewer(first).open);
    EXPECT_TRUE(winapi::testing::helpViewer(second).open);
    EXPECT_EQ(openViewers(), before + 1);

    // A null file name is accepted with HELP_QUIT but makes HELP_CONTENTS fail.
    EXPECT_FALSE(WinHelpA(first, nullptr, HELP_CONTENTS, 0));
}

}  // namespace
