// MessageBoxA: answered from a script, reported when unscripted, and shown
// for real (offscreen) when no handler is set, driven by timers from outside.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/internal.h"
#include "testing.h"

namespace {

using winapi::testing::ShownBox;

// MessageBoxA is tried in three ways: answered from a queue of scripted answers, reported to a
// handler when nothing is scripted, and shown as a real QMessageBox when there is no handler. The
// queue, the record of boxes and the handler are shared by the tests, so HandlerSwap limits a
// changed handler to one scope. A real box blocks its caller in an event loop of its own, so
// runRealBox works it from a timer that fires inside that loop. The drive function it is given has
// to see to it that the box closes, or the call does not return.
TEST(MessageBox, ScriptedAnswersAreReturnedInOrderAndTheBoxesRecorded) {
    winapi::testing::scriptMessageBox(IDYES);
    winapi::testing::scriptMessageBox(IDCANCEL);
    winapi::testing::scriptMessageBox(IDOK);
    EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 3);

    EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Ruvo", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Save again?", "Ruvo", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Gratulation \xC3\xBC", "Ruvo", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 0);

    // This is a reference to the live record, not a copy, so it must not be used for the old
    // entries after clearScript below.
    const std::vector<ShownBox> &shown = winapi::testing::shownMessageBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Save?");
    EXPECT_EQ(shown[0].caption, "Ruvo");
    EXPECT_EQ(shown[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(shown[0].answer, IDYES);
    EXPECT_EQ(shown[1].answer, IDCANCEL);
    EXPECT_EQ(shown[2].text, "Gratulation \xC3\xBC");
    EXPECT_EQ(shown[2].type, unsigned(MB_ICONINFORMATION));

    // One answer is left unused on purpose, so that clearScript has both a waiting answer and
    // recorded boxes to remove.
    winapi::testing::scriptMessageBox(IDNO);
    winapi::testing::clearScript();
    EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 0);
    EXPECT_TRUE(winapi::testing::shownMessageBoxes().empty());
}

// Swaps the unexpected-box handler for the test's own and puts back the
// failing one of the test main afterwards.
class HandlerSwap {
public:
    explicit HandlerSwap(std::function<void(const std::string &)> handler) {
        winapi::testing::onUnexpectedBox(std::move(handler));
    }
    // The earlier handler is not saved: the end of any swap installs the failing one, even inside
    // another swap. Being a destructor, it also runs when a failed assertion leaves the test
    // early.
    ~HandlerSwap() {
        winapi::testing::onUnexpectedBox(
            [](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    }
};

TEST(MessageBox, AnUnscriptedBoxIsReportedAndAnswersItsDismissButton) {
    std::vector<std::string> reports;
    // The handler refers to reports, which is declared first and therefore outlives the swap.
    HandlerSwap swap([&](const std::string &what) { reports.push_back(what); });
    struct Case {
        UINT type;
        int answer;
    };
    // Cancel is the answer where the box has such a button, otherwise OK. MB_ICONHAND names only
    // an icon, and its button bits are 0, which is MB_OK.
    for (const Case &c : {Case{MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL}, Case{MB_OKCANCEL, IDCANCEL},
                          Case{MB_ICONHAND, IDOK}, Case{MB_OK, IDOK}}) {
        reports.clear();
        EXPECT_EQ(MessageBoxA(nullptr, "No mouse", "Ruvo", c.type), c.answer);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("No mouse"), std::string::npos) << reports[0];
    }
    // An answer the box has no button for is reported too.
    reports.clear();
    // MB_ICONINFORMATION alone gives a box with only an OK button, so a scripted IDYES cannot be a
    // real answer.
    winapi::testing::scriptMessageBox(IDYES);
    MessageBoxA(nullptr, "Congratulations", "Ruvo", MB_ICONINFORMATION);
    EXPECT_EQ(reports.size(), 1u);
}

// Runs a real box; `drive` is called from a timer once it is up, with the box.
int runRealBox(UINT type, const std::function<void(QMessageBox *)> &drive, const char *text = "Text",
               HWND owner = nullptr) {
    HandlerSwap swap(nullptr);  // no handler: boxes are shown for real
    bool driven = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer can fire before the box is up, when no modal widget exists yet; such ticks are
        // passed over and the next one tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || driven) return;
        // Set before the call, because drive may run events itself and the poll timer could then
        // enter here a second time.
        driven = true;
        drive(box);
    });
    poll.start(10);
    // Blocks until the box closes. The poll timer keeps firing meanwhile, and it is the only thing
    // that answers the box.
    int answer = MessageBoxA(owner, text, "Ruvo", type);
    EXPECT_TRUE(driven);
    return answer;
}

// The key goes to the given widget and not to whichever button has the focus, so the box's own
// handling of Esc and Return is what gets tested.
void sendKey(QWidget *widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

std::vector<std::string> buttonTexts(QMessageBox *box) {
    std::vector<std::string> texts;
    for (QAbstractButton *button : box->buttons()) texts.push_back(button->text().toStdString());
    // The order of buttons in a box can vary with the platform's style, so the texts are sorted.
    // By byte value "&" comes before letters, which puts "&No" and "&Yes" ahead of "Cancel".
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(MessageBox, ARealBoxAnswersTheKeysAndButtonsAsOnWindows) {
    struct Case {
        const char *what;
        UINT type;
        std::function<void(QMessageBox *)> drive;
        int answer;
    };
    const std::vector<Case> cases = {
        {"Esc on Yes/No/Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, [](QMessageBox *b) { sendKey(b, Qt::Key_Escape); },
         IDCANCEL},
        {"Enter takes the first button", MB_YESNOCANCEL, [](QMessageBox *b) { sendKey(b, Qt::Key_Return); }, IDYES},
        {"Esc on a lone OK", MB_ICONHAND, [](QMessageBox *b) { sendKey(b, Qt::Key_Escape); }, IDOK},
        {"the close button on Yes/No/Cancel", MB_YESNOCANCEL, [](QMessageBox *b) { b->close(); }, IDCANCEL},
        {"the close button on OK", MB_ICONINFORMATION, [](QMessageBox *b) { b->close(); }, IDOK},
        {"a click on No", MB_YESNOCANCEL,
         [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }, IDNO},
        {"Esc and close do nothing on Yes/No", MB_YESNO,
         [](QMessageBox *b) {
             sendKey(b, Qt::Key_Escape);
             b->close();
             // Without a Cancel button neither Esc nor closing has an answer to give, so the box
             // must still be open. The click on No then ends it, and its answer shows that the
             // earlier attempts left none behind.
             EXPECT_TRUE(b->isVisible());
             b->button(QMessageBox::No)->click();
         },
         IDNO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runRealBox(c.type, c.drive), c.answer);
    }
}

TEST(MessageBox, ARealBoxShowsTextIconAndButtonsAndTimersKeepRunning) {
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(5);
    int answer = runRealBox(
        MB_YESNOCANCEL | MB_ICONQUESTION,
        [&](QMessageBox *box) {
            EXPECT_EQ(box->text().toStdString(), "Soll die jetzige Stellung abgespeichert werden?\nZeile 2");
            EXPECT_EQ(box->windowTitle().toStdString(), "Ruvo");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(buttonTexts(box), (std::vector<std::string>{"&No", "&Yes", "Cancel"}));
            // Wait inside the box's loop until the other timer has fired a few
            // more times; give up (failing) after five seconds.
            int before = ticks;
            // As a child of the box the timer is deleted along with it, so it cannot fire for a
            // box that is gone.
            auto *wait = new QTimer(box);
            // drive returns long before the last tick, so the clock is shared with the timer's
            // function and not kept as a local of this one.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            QObject::connect(wait, &QTimer::timeout, box, [box, wait, before, clock, &ticks] {
                // Five more ticks than at the start are needed: with before at 3 the wait ends at
                // 8.
                bool ticked = ticks >= before + 5;
                if (!ticked && clock->elapsed() < 5000) return;
                EXPECT_TRUE(ticked) << "no timer ticks while the box was open";
                wait->stop();
                // A timeout presses Cancel, so the box closes and the test fails on its answer
                // instead of hanging.
                box->button(ticked ? QMessageBox::Yes : QMessageBox::Cancel)->click();
            });
            wait->start(10);
        },
        "Soll die jetzige Stellung abgespeichert werden?\nZeile 2");
    EXPECT_EQ(answer, IDYES);
}

// A window procedure is a plain function and cannot capture a test's locals, so the count is a
// global.
int ownerTicks = 0;

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        ++ownerTicks;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(MessageBox, ARealBoxBelongsToItsOwnerWhoseTimerKeepsTicking) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ownerProc;
    windowClass.hInstance = winapi::testing::instance();
    windowClass.lpszClassName = "BoxOwner";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "BoxOwner", "Owner", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                                  300, nullptr, nullptr, winapi::testing::instance(), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, 1, 10, nullptr);
    int answer = runRealBox(
        MB_ICONINFORMATION,
        [&](QMessageBox *box) {
            // The owner is given as an HWND, while the box's parent in Qt is that window's
            // top-level widget.
            EXPECT_EQ(box->parentWidget(), winapi::topLevelWidget(window));
            // WM_TIMER reaches the owner's procedure while the box is open.
            int before = ownerTicks;
            auto *wait = new QTimer(box);
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            QObject::connect(wait, &QTimer::timeout, box, [box, wait, before, clock] {
                // The owner's timer runs every 10 ms, so five further ticks normally take a small
                // part of the five seconds allowed.
                bool ticked = ownerTicks >= before + 5;
                if (!ticked && clock->elapsed() < 5000) return;
                EXPECT_TRUE(ticked) << "no WM_TIMER while the box was open";
                wait->stop();
                box->button(QMessageBox::Ok)->click();
            });
            wait->start(10);
        },
        "Congratulations", window);
    EXPECT_EQ(answer, IDOK);
    // The owner and its timer must last until the box has closed, so they are ended only here, the
    // timer first.
    KillTimer(window, 1);
    DestroyWindow(window);
}

TEST(MessageBox, ButtonsSpeakGermanForGermanUsers) {
    setenv("LANG", "de_DE.UTF-8", 1);
    std::vector<std::string> texts, okTexts;
    int answer = runRealBox(MB_YESNOCANCEL | MB_ICONQUESTION, [&](QMessageBox *box) {
        // The texts are copied while the box is open, since its buttons can no longer be asked
        // once MessageBoxA has returned.
        texts = buttonTexts(box);
        sendKey(box, Qt::Key_Escape);
    });
    runRealBox(MB_OKCANCEL, [&](QMessageBox *box) {
        okTexts = buttonTexts(box);
        sendKey(box, Qt::Key_Return);
    });
    // LANG covers both boxes and is put back before the checks, so a failed check cannot leave
    // later tests in German.
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(okTexts, (std::vector<std::string>{"Abbrechen", "OK"}));
}

}  // namespace
