// Mouse and keyboard: messages only over the client area, the button state,
// Alt turning keys into system keys, and the mouse's presence.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <utility>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

using Input = WindowTest;

// Synthetic Qt mouse and key events go into a window's client widget, and the messages its window
// procedure then gets, collected in the fixture's received list, are compared with the Windows
// messages they should become. The mouse and key helpers use sendEvent, which returns only when
// the event has been handled, so a test can read received straight afterwards without running an
// event loop. One test sends its keys through the top-level window instead, so that shortcut
// handling takes part. The last test needs no window and asks only for a system metric.
QWidget *clientOf(HWND window) { return winapi::findWindow(window)->client; }

// A mouse event at the centre of the pixel; Qt's positions are logical, as the program's are.
void mouse(HWND window, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *client = clientOf(window);
    // Half a pixel moves the point off the pixel's edge into its middle: (10, 20) is sent as
    // (10.5, 20.5) and has to arrive as 10, 20.
    const QPointF logical(at.x() + 0.5, at.y() + 0.5);
    // The first button argument is the one that changed, the second is the set held after the
    // event. A release therefore names the left button first and passes no buttons as the state.
    QMouseEvent event(type, logical, client->mapToGlobal(logical), button, buttons, modifiers);
    QCoreApplication::sendEvent(client, &event);
}

// Sends the key straight to the client widget, past Qt's shortcut lookup. The key code travels as
// the event's native scan code, and 0 stands for an event without one.
void key(HWND window, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, const QString &text = {},
         quint32 x11KeyCode = 0) {
    QKeyEvent event(type, qtKey, modifiers, x11KeyCode, 0, 0, text);
    QCoreApplication::sendEvent(clientOf(window), &event);
}

TEST_F(Input, MouseMessagesOnlyOverTheClientAreaWithTheButtonState) {
    HWND window = shown();
    RECT client;
    GetClientRect(window, &client);
    mouse(window, QEvent::MouseMove, {10, 20}, Qt::NoButton, Qt::NoButton);
    mouse(window, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    mouse(window, QEvent::MouseMove, {31, 41}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // Qt keeps sending to the pressed widget; without capture these are not delivered.
    mouse(window, QEvent::MouseMove, {-3, 41}, Qt::NoButton, Qt::LeftButton);
    // The right and bottom of a client rectangle are exclusive, so y equal to client.bottom is the
    // first row outside. The press further down, at right - 1 and bottom - 1, hits the last pixel
    // inside.
    mouse(window, QEvent::MouseMove, {31, int(client.bottom)}, Qt::NoButton, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, {int(client.right) + 5, 41}, Qt::LeftButton, Qt::NoButton);
    mouse(window, QEvent::MouseButtonPress, {int(client.right) - 1, int(client.bottom) - 1}, Qt::LeftButton,
          Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);

    // The range from WM_MOUSEMOVE to WM_MBUTTONUP takes in moves and the left, right and middle
    // buttons, and leaves out what else the window received, such as messages from being shown.
    std::vector<std::tuple<UINT, WPARAM, int, int>> got;
    for (const Received &r : received)
        if (r.message >= WM_MOUSEMOVE && r.message <= WM_MBUTTONUP)
            got.emplace_back(r.message, r.wParam, LOWORD(r.lParam), HIWORD(r.lParam));
    const int right = int(client.right) - 1, bottom = int(client.bottom) - 1;
    // Eight events went in and five messages come out, because the two moves and the release
    // outside the client area are dropped. The last release has wParam 0, since the button no
    // longer counts as held.
    EXPECT_EQ(got, (std::vector<std::tuple<UINT, WPARAM, int, int>>{
                       {WM_MOUSEMOVE, 0, 10, 20},
                       {WM_LBUTTONDOWN, MK_LBUTTON, 30, 40},
                       {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 31, 41},
                       {WM_LBUTTONDOWN, MK_LBUTTON, right, bottom},
                       {WM_LBUTTONUP, 0, 5, 6},
                   }));
}

TEST_F(Input, EveryKeyIsAKeyDownAndWithAltASystemKey) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        UINT message;
        WPARAM virtualKey;
        quint32 x11KeyCode = 0;  // the scan code plus 8
    };
    // A key code, where given, decides before the sign does: Key_Eacute gives 'E' without one, but
    // '2' with 0x03 + 8 = 11. Modifiers matter too, as Key_5 gives '5' on the main keys and 0x65
    // with the keypad modifier.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", WM_KEYDOWN, 'A'},
        {Qt::Key_5, Qt::NoModifier, "5", WM_KEYDOWN, '5'},
        {Qt::Key_Escape, Qt::NoModifier, "", WM_KEYDOWN, VK_ESCAPE},
        {Qt::Key_Space, Qt::NoModifier, " ", WM_KEYDOWN, VK_SPACE},
        {Qt::Key_Left, Qt::NoModifier, "", WM_KEYDOWN, VK_LEFT},
        {Qt::Key_Tab, Qt::NoModifier, "\t", WM_KEYDOWN, VK_TAB},
        {Qt::Key_Comma, Qt::NoModifier, ",", WM_KEYDOWN, 0xBC},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", WM_KEYDOWN, '1'},
        {Qt::Key_5, Qt::KeypadModifier, "5", WM_KEYDOWN, 0x65},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", WM_KEYDOWN, VK_RETURN},
        // The German layout's letters, signs and dead keys.
        {Qt::Key_Adiaeresis, Qt::NoModifier, "ä", WM_KEYDOWN, 0xDE},
        {Qt::Key_Odiaeresis, Qt::NoModifier, "ö", WM_KEYDOWN, 0xC0},
        {Qt::Key_Udiaeresis, Qt::ShiftModifier, "Ü", WM_KEYDOWN, 0xBA},
        {Qt::Key_ssharp, Qt::NoModifier, "ß", WM_KEYDOWN, 0xDB},
        {Qt::Key_section, Qt::ShiftModifier, "§", WM_KEYDOWN, '3'},
        {Qt::Key_Dead_Circumflex, Qt::NoModifier, "", WM_KEYDOWN, 0xDC},
        {Qt::Key_Dead_Acute, Qt::NoModifier, "", WM_KEYDOWN, 0xDD},
        // Keys of other layouts, and keys no layout names.
        {Qt::Key_Eacute, Qt::NoModifier, "é", WM_KEYDOWN, 'E'},
        {Qt::Key_Dead_Ogonek, Qt::NoModifier, "", WM_KEYDOWN, 0xDF},
        {0x20AC, Qt::NoModifier, "€", WM_KEYDOWN, 0xDF},
        {Qt::Key_unknown, Qt::NoModifier, "", WM_KEYDOWN, 0xFF},
        {Qt::Key_Hyper_L, Qt::NoModifier, "", WM_KEYDOWN, 0xFF},
        // Help, media and browser keys.
        {Qt::Key_Help, Qt::NoModifier, "", WM_KEYDOWN, 0x2F},
        {Qt::Key_VolumeUp, Qt::NoModifier, "", WM_KEYDOWN, 0xAF},
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, "", WM_KEYDOWN, 0xB3},
        {Qt::Key_Back, Qt::NoModifier, "", WM_KEYDOWN, 0xA6},
        // Alt makes system keys, unless Ctrl is held too (as with AltGr).
        {Qt::Key_S, Qt::AltModifier, "s", WM_SYSKEYDOWN, 'S'},
        {Qt::Key_Alt, Qt::AltModifier, "", WM_SYSKEYDOWN, VK_MENU},
        {Qt::Key_F10, Qt::NoModifier, "", WM_SYSKEYDOWN, VK_F10},
        {Qt::Key_Q, Qt::AltModifier | Qt::ControlModifier, "@", WM_KEYDOWN, 'Q'},
        // A sign on a letter or digit key has that key's code: AltGr+Q, Shift+2, French digits.
        {Qt::Key_At, Qt::NoModifier, "@", WM_KEYDOWN, 'Q', 0x10 + 8},
        {Qt::Key_At, Qt::ShiftModifier, "@", WM_KEYDOWN, '2', 0x03 + 8},
        {Qt::Key_Ampersand, Qt::NoModifier, "&", WM_KEYDOWN, '1', 0x02 + 8},
        {Qt::Key_Eacute, Qt::NoModifier, "é", WM_KEYDOWN, '2', 0x03 + 8},
    };
    HWND window = shown();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.qtKey);
        received.clear();
        key(window, QEvent::KeyPress, c.qtKey, c.modifiers, c.text, c.x11KeyCode);
        // Exactly one message per press, so a character message beside it would fail here. The
        // assertion also guards the access to received[0], and ends the whole test, not just this
        // case.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].message, c.message);
        EXPECT_EQ(received[0].wParam, c.virtualKey);
        // The release keeps the modifiers of the press, so with Alt it must come as WM_SYSKEYUP.
        // The list is not cleared in between, which is why two messages are expected.
        key(window, QEvent::KeyRelease, c.qtKey, c.modifiers, c.text, c.x11KeyCode);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1].message, c.message == WM_KEYDOWN ? UINT(WM_KEYUP) : UINT(WM_SYSKEYUP));
        EXPECT_EQ(received[1].wParam, c.virtualKey);
    }
}

// Through Qt's window-system path, as X11 delivers keys (shortcut overrides
// first), in a window with a menu bar: the Help key and F1 are no one's
// shortcut and reach the program.
TEST_F(Input, HelpAndF1ReachAWindowWithAMenuBar) {
    Options options;
    options.menu = MAKEINTRESOURCE(100);
    HWND window = shown(options);
    QWidget *top = winapi::topLevelWidget(window);
    // Activation comes before the keys, and its messages are processed here, so that the clear at
    // the start of each round removes them from the comparison.
    top->activateWindow();
    winapi::testing::processEvents();
    // Both pairs need the same type to form one list, hence the int around VK_F1.
    for (const auto &[qtKey, virtualKey] : {std::pair{Qt::Key_Help, 0x2F}, std::pair{Qt::Key_F1, int(VK_F1)}}) {
        received.clear();
        QTest::keyClick(top->windowHandle(), qtKey);
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const Received &r : received) got.emplace_back(r.message, r.wParam);
        // The list is compared unfiltered: a missing key-up or an additional message of another
        // kind fails as well.
        EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, WPARAM(virtualKey)},
                                                             {WM_KEYUP, WPARAM(virtualKey)}}));
    }
}

TEST_F(Input, AltGrIsCtrlAndTheRightAltAsOrdinaryKeys) {
    HWND window = shown();
    key(window, QEvent::KeyPress, Qt::Key_AltGr, Qt::GroupSwitchModifier);
    key(window, QEvent::KeyRelease, Qt::Key_AltGr, Qt::NoModifier);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Received &r : received) got.emplace_back(r.message, r.wParam);
    // One Qt key becomes two Windows keys, Ctrl before Alt on the way down and on the way up. They
    // are ordinary key messages although Alt is involved, because Ctrl is held with it.
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_MENU}, {WM_KEYUP, VK_CONTROL}, {WM_KEYUP, VK_MENU}}));
    ASSERT_EQ(received.size(), 4u);
    // Bit 24 of lParam is the extended-key flag, and index 1 is the key-down of VK_MENU.
    EXPECT_TRUE(received[1].lParam & (LPARAM(1) << 24)) << "the right Alt is an extended key";
}

TEST_F(Input, MousePresenceCanBeDeniedForTestsAndResetRestoresIt) {
    // The real answer depends on the machine, so either value is accepted here and kept for
    // comparison after the reset.
    const int truthful = GetSystemMetrics(SM_MOUSEPRESENT);
    EXPECT_TRUE(truthful == 0 || truthful == 1);
    winapi::testing::setMousePresent(false);
    EXPECT_EQ(GetSystemMetrics(SM_MOUSEPRESENT), 0);
    winapi::testing::setMousePresent(true);
    EXPECT_EQ(GetSystemMetrics(SM_MOUSEPRESENT), 1);
    winapi::testing::reset();
    EXPECT_EQ(GetSystemMetrics(SM_MOUSEPRESENT), truthful);
}

}  // namespace
