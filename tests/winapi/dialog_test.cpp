// DialogBoxParamA: the About template laid out in dialog units, commands for
// buttons, Enter, Esc and the close request, and a dialog that closes only
// when its procedure calls EndDialog.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QScreen>
#include <QWidget>

#include "src/internal.h"
#include "testing.h"

namespace {

using winapi::testing::ControlInfo;

// What the dialog procedure saw; it ends the dialog on the commands in endOn.
struct Seen {
    // Whole wParam values in order of arrival: the low word is the control id, the high word the
    // notification code.
    std::vector<WPARAM> commands;
    std::vector<LPARAM> commandSources;
    LPARAM initParam = 0;
    int inits = 0;
    std::vector<WORD> endOn = {IDOK};
    // Zero selects the id that ended the dialog, so a test that wants a result distinguishable
    // from an id sets another value here.
    INT_PTR endWith = 0;  // 0: the command's id
} seen;

// Records into the shared `seen`, then compares the command's low word with each id in endOn.
// WM_COMMAND counts as handled even when no id matches, so the dialog stays open. Other messages
// except WM_INITDIALOG return FALSE and leave no record.
INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ++seen.inits;
        seen.initParam = lParam;
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    seen.commands.push_back(wParam);
    seen.commandSources.push_back(lParam);
    for (WORD id : seen.endOn)
        if (LOWORD(wParam) == id) EndDialog(dialog, seen.endWith ? seen.endWith : id);
    return TRUE;
}

class Dialog : public ::testing::Test {
protected:
    // `seen` is global because a dialog procedure has no captures. Resetting it before each test
    // drops earlier records and restores endOn to IDOK, so tests change endOn in their own bodies.
    void SetUp() override { seen = Seen{}; }
};

// Builds one child control with the class given by number and the text as a string; the position
// and size are in dialog units. WS_CHILD and WS_VISIBLE are added here, so callers pass only what
// differs.
winapi::DialogControl control(WORD windowClass, DWORD style, short x, short y, short cx, short cy, WORD id,
                              const char *text) {
    winapi::DialogControl c;
    c.windowClass.number = windowClass;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x, c.y = y, c.cx = cx, c.cy = cy;
    c.id = id;
    c.text.isNumber = false;
    c.text.text = text;
    return c;
}

// A box with three push buttons (1, 7 and 9) and a text.
winapi::DialogTemplate threeButtons(DWORD style, DWORD button9Style = 0) {
    // The given style is added to a base without WS_SYSMENU, so each test decides whether the box
    // has a system menu.
    winapi::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | style;
    t.caption = "Three";
    t.pointSize = 8;
    t.font = "System";
    t.cx = 120, t.cy = 60;
    // The order matters: Tab walks the buttons in this order, so focus starts on Ok, one Tab
    // reaches 7 and a second reaches 9. In the text, a single & marks a mnemonic and && stands for
    // one literal ampersand.
    t.controls = {control(0x0082, SS_LEFT, 4, 4, 112, 10, 0, "&Choose && go"),
                  control(0x0080, WS_TABSTOP, 4, 40, 30, 14, IDOK, "&Ok"),
                  control(0x0080, WS_TABSTOP, 44, 40, 30, 14, 7, "Seven"),
                  control(0x0080, WS_TABSTOP | button9Style, 84, 40, 30, 14, 9, "Nine")};
    return t;
}

// The script must be queued first, because the dialog call returns only once the dialog is over;
// the script acts on the dialog in between. The result is what EndDialog was given, or -1 when the
// script leaves the dialog open.
INT_PTR run(const winapi::DialogTemplate &t, std::function<void(HWND)> script, LPARAM param = 0) {
    winapi::testing::scriptDialog(std::move(script));
    return winapi::dialogBoxFromTemplate(t, nullptr, recordingProc, param);
}

TEST_F(Dialog, EscAndTheCloseRequestReachTheProcedureAndCloseNothingByThemselves) {
    // Each flag starts at the opposite of what is expected below, so a script that never ran would
    // fail the checks.
    bool openAfterEsc = false, openAfterClose = false, closeButton = true;
    INT_PTR result = run(
        threeButtons(0),
        [&](HWND dialog) {
            closeButton = winapi::testing::dialogHasCloseButton(dialog);
            winapi::testing::pressKey(dialog, VK_ESCAPE);
            openAfterEsc = winapi::testing::isDialogOpen(dialog);
            winapi::testing::closeWindow(dialog);
            openAfterClose = winapi::testing::isDialogOpen(dialog);
            // Focus is on Ok, the first tab stop, so Enter sends IDOK, the one id in endOn. Both
            // earlier IDCANCEL commands were only recorded.
            winapi::testing::pressKey(dialog, VK_RETURN);
            EXPECT_FALSE(winapi::testing::isDialogOpen(dialog));
        },
        1234);
    EXPECT_EQ(seen.inits, 1);
    EXPECT_EQ(seen.initParam, 1234);
    EXPECT_FALSE(closeButton);  // no WS_SYSMENU
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(seen.commands, (std::vector<WPARAM>{IDCANCEL, IDCANCEL, IDOK}));
    EXPECT_EQ(result, IDOK);
}

TEST_F(Dialog, WithASystemMenuThereIsACloseButtonAndClosingSendsCancel) {
    seen.endOn = {IDCANCEL};
    bool closeButton = false;
    INT_PTR result = run(threeButtons(WS_SYSMENU), [&](HWND dialog) {
        closeButton = winapi::testing::dialogHasCloseButton(dialog);
        winapi::testing::closeWindow(dialog);
    });
    EXPECT_TRUE(closeButton);
    EXPECT_EQ(seen.commands, (std::vector<WPARAM>{IDCANCEL}));
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Dialog, AButtonSendsItsIdAndEndDialogGivesTheResult) {
    seen.endOn = {7};
    // 42 is no control's id, which shows that the result comes from EndDialog and not from the
    // button clicked.
    seen.endWith = 42;
    HWND dialogHandle = nullptr;
    INT_PTR result = run(threeButtons(0), [&](HWND dialog) {
        dialogHandle = dialog;
        winapi::testing::clickButton(dialog, 9);  // not one that ends the dialog
        winapi::testing::clickButton(dialog, 7);
    });
    EXPECT_EQ(result, 42);
    ASSERT_EQ(seen.commands.size(), 2u);
    EXPECT_EQ(seen.commands[0], MAKEWPARAM(9, 0));  // BN_CLICKED
    EXPECT_EQ(seen.commands[1], MAKEWPARAM(7, 0));
    // The button's own handle comes with its command.
    EXPECT_NE(seen.commandSources[0], 0);
    // Buttons 9 and 7 must report different handles, not one shared by the dialog.
    EXPECT_NE(seen.commandSources[0], seen.commandSources[1]);
    EXPECT_FALSE(winapi::testing::isDialogOpen(dialogHandle));
    EXPECT_FALSE(EndDialog(dialogHandle, 1));  // no longer a dialog
}

TEST_F(Dialog, EnterPressesTheFocusedOrTheDefaultButton) {
    struct Case {
        const char *what;
        DWORD button9Style;
        std::vector<int> keys;
        WORD expected;
    };
    // With tab stops Ok, 7 and 9 in that order, no Tab leaves Ok focused, one Tab gives 7 and two
    // give 9; the expected result is the id of the focused button.
    const std::vector<Case> cases = {
        {"focus on the first tab stop", 0, {VK_RETURN}, IDOK},
        {"focus moved by Tab", 0, {VK_TAB, VK_RETURN}, 7},
        {"Space on the focused button", 0, {VK_TAB, VK_TAB, VK_SPACE}, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not per case, so the loop clears the records itself. The reset
        // also puts endOn back to IDOK, hence the assignment after it.
        seen = Seen{};
        seen.endOn = {IDOK, 7, 9};
        INT_PTR result = run(threeButtons(0, c.button9Style), [&](HWND dialog) {
            for (int key : c.keys) winapi::testing::pressKey(dialog, key);
        });
        EXPECT_EQ(result, c.expected);
    }

    // With no focus on a button, Enter takes the default push button.
    seen = Seen{};
    seen.endOn = {IDOK, 7, 9};
    winapi::DialogTemplate t = threeButtons(0, BS_DEFPUSHBUTTON);
    // Without tab stops no button takes the focus, which leaves BS_DEFPUSHBUTTON on 9 to decide
    // what Enter presses.
    for (auto &c : t.controls) c.style &= ~WS_TABSTOP;
    EXPECT_EQ(run(t, [](HWND dialog) { winapi::testing::pressKey(dialog, VK_RETURN); }), 9);
}

TEST_F(Dialog, UnscriptedOrLeftOpenDialogsAreReported) {
    std::vector<std::string> reports;
    // Collects the reports in place of the handler that fails the test. It holds a reference to
    // the local vector, so it must be replaced before this test returns.
    winapi::testing::onUnexpectedBox([&](const std::string &what) { reports.push_back(what); });
    // No script is queued: the call gives -1 and the procedure never sees WM_INITDIALOG.
    EXPECT_EQ(winapi::dialogBoxFromTemplate(threeButtons(0), nullptr, recordingProc, 0), -1);
    EXPECT_EQ(seen.inits, 0);
    // Here a script runs but ends nothing, which gives the second report and -1 again.
    EXPECT_EQ(run(threeButtons(0), [](HWND) {}), -1);
    winapi::testing::onUnexpectedBox([](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(winapi::testing::pendingDialogScripts(), 0);
}

// Scales and rounds to the nearest integer, halves away from zero: 30 * 7 / 4 is 52.5 and gives
// 53. Working in double keeps the product from overflowing int.
int mulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(double(value) * numerator / denominator));
}

TEST_F(Dialog, TheAboutBoxIsLaidOutFromItsTemplateInDialogUnits) {
    std::vector<ControlInfo> controls;
    bool closeButton = true, openAfterEsc = false;
    // Neither IDOK nor the -1 of a failed dialog, so the value must come from the call below.
    INT_PTR result = -2;
    winapi::testing::scriptDialog([&](HWND dialog) {
        // Asks for one control more than the template has; the sixth must come back as not
        // existing.
        for (int i = 0; i < 6; ++i) controls.push_back(winapi::testing::dialogControl(dialog, i));
        closeButton = winapi::testing::dialogHasCloseButton(dialog);
        winapi::testing::pressKey(dialog, VK_ESCAPE);
        openAfterEsc = winapi::testing::isDialogOpen(dialog);
        winapi::testing::clickButton(dialog, IDOK);
    });
    result = DialogBoxParamA(winapi::testing::instance(), "ABOUT", nullptr, recordingProc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(closeButton);
    EXPECT_TRUE(openAfterEsc);
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_FALSE(controls[5].exists);  // five controls

    // "System" 8 stands for the application's sans-serif face at 8 points;
    // its base units are the average width of the letters and the height.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QFontMetrics metrics(font);
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it to nearest: an advance of 390 gives 15, then 16 / 2 = 8.
    int baseX = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    int baseY = metrics.height();
    // Horizontal units are quarters of baseX and vertical ones eighths of baseY. A negative cx or
    // cy is a size in pixels, taken without scaling, so -32 expects exactly 32.
    auto expect = [&](const ControlInfo &c, int x, int y, int cx, int cy, const char *text) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(c.exists);
        EXPECT_EQ(c.rect.left, mulDiv(x, baseX, 4));
        EXPECT_EQ(c.rect.top, mulDiv(y, baseY, 8));
        EXPECT_EQ(c.rect.right - c.rect.left, cx < 0 ? -cx : mulDiv(cx, baseX, 4));
        EXPECT_EQ(c.rect.bottom - c.rect.top, cy < 0 ? -cy : mulDiv(cy, baseY, 8));
        EXPECT_EQ(c.text, text);
    };
    expect(controls[0], 0, 2, 139, 9, "Ruvo");
    expect(controls[1], 61, 26, -32, -32, "");  // the icon at its own 32 pixels
    expect(controls[3], 0, 13, 139, 12, "1.02");
    expect(controls[4], 40, 76, 62, 16, "Ok");
    // Two line breaks mean the text keeps its three lines.
    EXPECT_EQ(std::count(controls[2].text.begin(), controls[2].text.end(), '\n'), 2) << controls[2].text;
}

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Dialog, SitsAtItsTemplatePositionFromTheOwnersClientAreaAndOnTheScreen) {
    WNDCLASSA c{};
    c.lpfnWndProc = plainWindowProc;
    // The menu puts the client area lower than the top-level widget's origin. The assertion below
    // confirms that, since otherwise the position check could not tell which of the two the dialog
    // is measured from.
    c.lpszMenuName = MAKEINTRESOURCEA(100);
    c.lpszClassName = "Owner";
    RegisterClassA(&c);
    // Near the screen's corner, so that the box fits beside it on the small screen of a high density.
    HWND owner = CreateWindowExA(0, "Owner", "Owner", WS_OVERLAPPEDWINDOW, 10, 5, 300, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(owner, SW_SHOWNORMAL);
    const QWidget *client = winapi::clientWidget(owner);
    ASSERT_NE(client, nullptr);
    ASSERT_GT(client->mapToGlobal(QPoint(0, 0)).y(), winapi::topLevelWidget(owner)->mapToGlobal(QPoint(0, 0)).y())
        << "the menu bar lies above the client area";

    QFont font = QApplication::font();
    font.setPointSize(8);
    QFontMetrics metrics(font);
    const int baseX = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int baseY = metrics.height();

    QPoint about;
    winapi::testing::scriptDialog([&](HWND dialog) {
        // Read inside the script, while the dialog is still the active modal widget.
        about = QApplication::activeModalWidget()->pos();
        winapi::testing::clickButton(dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxParamA(winapi::testing::instance(), "ABOUT", owner, recordingProc, 0), IDOK);
    // The template's offset of 30, 30 is converted to pixels and added to the client area's origin
    // on the screen. With a baseX of 7 the box lies 53 pixels to the right of it.
    EXPECT_EQ(about, client->mapToGlobal(QPoint(0, 0)) + QPoint(mulDiv(30, baseX, 4), mulDiv(30, baseY, 8)));

    // A template that would lie beyond the screen is moved onto it.
    winapi::DialogTemplate far = threeButtons(0);
    far.x = 3000, far.y = 3000;
    QRect placed;
    winapi::testing::scriptDialog([&](HWND dialog) {
        placed = QApplication::activeModalWidget()->geometry();
        winapi::testing::clickButton(dialog, IDOK);
    });
    winapi::dialogBoxFromTemplate(far, owner, recordingProc, 0);
    EXPECT_TRUE(client->screen()->availableGeometry().contains(placed))
        << placed.x() << ", " << placed.y() << ", " << placed.width() << " x " << placed.height();
}

TEST_F(Dialog, WithoutButtonsForItTheBoxCannotBeMinimisedOrMaximised) {
    struct Case {
        DWORD style;
        bool stays;
    };
    // A system menu alone is not enough: only the case with both box styles lets the states take
    // hold.
    const Case cases[] = {{0, false}, {WS_SYSMENU, false}, {WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.style);
        Qt::WindowStates minimised, maximised;
        bool hasButtons = false;
        run(threeButtons(k.style), [&](HWND dialog) {
            QWidget *box = QApplication::activeModalWidget();
            // testFlags is true only when both hints are set, so one button alone would not count.
            hasButtons = box->windowFlags().testFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
            box->setWindowState(Qt::WindowMinimized);
            // Events are processed before the state is read, so that a box which refuses the
            // change has had the chance to undo it.
            winapi::testing::processEvents();
            minimised = box->windowState();
            box->setWindowState(Qt::WindowMaximized);
            winapi::testing::processEvents();
            maximised = box->windowState();
            winapi::testing::clickButton(dialog, IDOK);
        });
        EXPECT_EQ(hasButtons, k.stays);
        EXPECT_EQ(minimised.testFlag(Qt::WindowMinimized), k.stays);
        EXPECT_EQ(maximised.testFlag(Qt::WindowMaximized), k.stays);
    }
}

}  // namespace
