// The menu bar from the class's menu resource: texts in the user's
// language, greying, and WM_COMMAND when an item is chosen.
#include <QCoreApplication>
#include <QMenu>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

// Windows whose menu comes from resource 100 are checked from two sides, through the Windows menu
// calls and through the QMenuBar that shows the menu. withMenu only creates the window, so tests
// that send keys or need it visible call ShowWindow themselves. Items are addressed by their
// command ID from the resource, pop-ups by position. A test that makes a second window calls reset
// first.
class Menu : public WindowTest {
public:
    static HWND withMenu() {
        Options options;
        options.menu = MAKEINTRESOURCE(100);
        return create(options);
    }
};

TEST_F(Menu, BarComesFromTheResourceInTheUsersLanguage) {
    HWND window = withMenu();
    ASSERT_NE(GetMenu(window), nullptr);
    EXPECT_EQ(winapi::testing::menuItem(window, 104).text, "&Save");
    EXPECT_EQ(winapi::testing::menuItem(window, 106).text, "&About...");
    EXPECT_FALSE(winapi::testing::menuItem(window, 105).exists);
    QMenuBar *bar = winapi::findWindow(window)->menuBar;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("&Game"));
    winapi::testing::reset();

    // LANG is German only while the window is created and is put back before the checks. The texts
    // are still German then, so the language is settled when the menu is built.
    setenv("LANG", "de_DE.UTF-8", 1);
    window = withMenu();
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(winapi::testing::menuItem(window, 104).text, "&Abspeichern");
    EXPECT_EQ(winapi::testing::menuItem(window, 110).text, "Lösung &2");
}

// F10 and a lone Alt put the bar in its keyboard mode as on Windows: the
// first menu highlighted and nothing open; the arrows move, Return opens.
TEST_F(Menu, F10AndALoneAltHighlightTheFirstMenu) {
    for (Qt::Key key : {Qt::Key_Alt, Qt::Key_F10}) {
        SCOPED_TRACE(key == Qt::Key_F10 ? "F10" : "Alt");
        HWND window = withMenu();
        ShowWindow(window, SW_SHOWNORMAL);
        QMenuBar *bar = winapi::findWindow(window)->menuBar;
        QWindow *top = winapi::topLevelWidget(window)->windowHandle();
        // A widget has no window handle until its native window exists, so this must follow
        // ShowWindow.
        ASSERT_NE(top, nullptr);
        winapi::topLevelWidget(window)->activateWindow();  // as the desktop does for a new window
        winapi::testing::processEvents();
        const QRect first = bar->actionGeometry(bar->actions()[0]);
        // The picture of the unlit first entry has to be taken before a key is sent, as it is the
        // reference for the highlight below.
        const QImage plain = bar->grab(first).toImage();
        // Shift+F10 is another key on Windows (the context menu's).
        QTest::keyClick(top, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(bar->activeAction(), nullptr);
        // Qt is told that Alt is held while the Alt key itself is clicked, whereas F10 comes
        // without modifiers.
        QTest::keyClick(top, key, key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
        ASSERT_EQ(bar->activeAction(), bar->actions()[0]);
        EXPECT_FALSE(bar->actions()[0]->menu()->isVisible());
        // An active action alone does not prove that anything is drawn differently, so the pixels
        // are compared too.
        EXPECT_NE(bar->grab(first).toImage(), plain) << "the first menu is not highlighted";
        QTest::keyClick(top, Qt::Key_Right);
        EXPECT_EQ(bar->activeAction(), bar->actions()[1]);
        QTest::keyClick(top, Qt::Key_Return);
        // Right moved the highlight from entry 0 to entry 1, so Return must open the second menu.
        EXPECT_TRUE(bar->actions()[1]->menu()->isVisible());
        winapi::testing::reset();
    }
}

TEST_F(Menu, TheMenuBarTakesItsShareOfTheOuterSize) {
    HWND plain = create();
    RECT withoutMenu;
    GetClientRect(plain, &withoutMenu);
    winapi::testing::reset();  // the class again, now with its menu
    HWND window = withMenu();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, withoutMenu.right);
    // The width stays and only the height shrinks. The bar's exact height depends on font and
    // style, so the test asks only for more than 10 pixels.
    EXPECT_LT(client.bottom, withoutMenu.bottom - 10);
}

TEST_F(Menu, GreyedItemsCannotBeChosenAndEnabledOnesSendTheirCommand) {
    HWND window = withMenu();
    HMENU menu = GetMenu(window);
    // EnableMenuItem returns the state before the call: enabled the first time, greyed the second,
    // and greyed once more when the item is enabled again below.
    EXPECT_EQ(EnableMenuItem(menu, 104, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 104, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
    EXPECT_TRUE(winapi::testing::menuItem(window, 104).grayed);
    received.clear();
    winapi::testing::chooseMenuItem(window, 104);
    EXPECT_EQ(count(WM_COMMAND), 0);

    EXPECT_EQ(EnableMenuItem(menu, 104, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_FALSE(winapi::testing::menuItem(window, 104).grayed);
    winapi::testing::chooseMenuItem(window, 104);
    ASSERT_EQ(count(WM_COMMAND), 1);
    // The ID fills the whole wParam, so its high word is 0, and lParam is 0 because no control
    // sent the command. The count asserted above makes sure that indexOf finds a message.
    EXPECT_EQ(received[size_t(indexOf(WM_COMMAND))].wParam, WPARAM(104));
    EXPECT_EQ(received[size_t(indexOf(WM_COMMAND))].lParam, 0);

    // A greyed pop-up hides its items.
    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    received.clear();
    // Item 104 itself is still enabled here; what stops the command is its greyed parent at
    // position 0.
    winapi::testing::chooseMenuItem(window, 104);
    EXPECT_EQ(count(WM_COMMAND), 0);

    // An unknown ID and a null menu both give -1, which differs from MF_ENABLED, whose value is 0.
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(nullptr, 104, MF_BYCOMMAND | MF_GRAYED), -1);
}

TEST_F(Menu, ChoosingExitFromTheMenuMayDestroyTheWindow) {
    handler = [](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_COMMAND && wParam == 101) {
            // The window goes away while the menu choice that led here is still running, so the
            // code that sent WM_COMMAND has to cope with its return.
            DestroyWindow(window);
            return 0;
        }
        return std::nullopt;
    };
    HWND window = withMenu();
    ShowWindow(window, SW_SHOWNORMAL);
    winapi::testing::chooseMenuItem(window, 101);
    EXPECT_FALSE(winapi::testing::windowExists(window));
    EXPECT_EQ(GetMenu(window), nullptr);
    winapi::testing::processEvents();
    // Objects given to deleteLater can wait for an event loop to take them. Sending those events
    // by hand deletes them within this test, so trouble from a late deletion shows up here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
