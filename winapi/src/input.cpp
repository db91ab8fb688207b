// Mouse and keyboard input of the client area as window messages, and the
// system metrics.
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>
#include <optional>

#include "windowing.h"

namespace winapi {

namespace {

// The modifiers of the latest key or mouse event delivered.
Qt::KeyboardModifiers heldModifiers;

WPARAM keyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// Delivers a mouse message while the pointer is over the client area only:
// Qt keeps sending to the widget that took the press, Windows without
// capture does not.
void deliverMouse(HWND window, QMouseEvent *event, UINT message) {
    Window *w = findWindow(window);
    if (!w || w->destroying) return;
    const int x = int(std::floor(event->position().x()));
    const int y = int(std::floor(event->position().y()));
    if (x < 0 || y < 0 || x >= w->clientSize.width() || y >= w->clientSize.height()) return;
    heldModifiers = event->modifiers();
    callWindowProc(window, message, keyState(event->buttons(), event->modifiers()), MAKELPARAM(x, y));
}

UINT buttonMessage(Qt::MouseButton button, bool press) {
    switch (button) {
    case Qt::LeftButton:
        return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton:
        return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton:
        return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return 0;
    }
}

// Codes Windows gives keys that have no name in windows.h.
constexpr UINT kOemMiscellaneous = 0xDF;  // VK_OEM_8: a character key no other code fits
constexpr UINT kNoVirtualKey = 0xFF;      // a key the layout has no code for

// The digits and operators of the numeric keypad.
UINT keypadKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return UINT(0x60 + (key - Qt::Key_0));  // VK_NUMPAD0..9
    switch (key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
    }
}

// The code of a key with a name of its own: editing, navigation, locks,
// the Windows keys, browser, media and launch keys.
UINT namedKey(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return UINT(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Cancel: return 0x03;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return 0x29;
    case Qt::Key_Printer: return 0x2A;
    case Qt::Key_Execute: return 0x2B;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Help: return 0x2F;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 0x5B;
    case Qt::Key_Super_R: return 0x5C;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_Sleep: return 0x5F;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Back: return 0xA6;
    case Qt::Key_Forward: return 0xA7;
    case Qt::Key_Refresh: return 0xA8;
    case Qt::Key_Stop: return 0xA9;
    case Qt::Key_Search: return 0xAA;
    case Qt::Key_Favorites: return 0xAB;
    case Qt::Key_HomePage: return 0xAC;
    case Qt::Key_VolumeMute: return 0xAD;
    case Qt::Key_VolumeDown: return 0xAE;
    case Qt::Key_VolumeUp: return 0xAF;
    case Qt::Key_MediaNext: return 0xB0;
    case Qt::Key_MediaPrevious: return 0xB1;
    case Qt::Key_MediaStop: return 0xB2;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return 0xB3;
    case Qt::Key_LaunchMail: return 0xB4;
    case Qt::Key_LaunchMedia: return 0xB5;
    case Qt::Key_Launch0: return 0xB6;
    case Qt::Key_Launch1:
    case Qt::Key_Calculator: return 0xB7;
    case Qt::Key_Play: return 0xFA;
    case Qt::Key_Zoom: return 0xFB;
    default: return 0;
    }
}

// The letters, signs and dead keys of the German layout (the program's
// other language) by the key they sit on there.
UINT germanKey(int key) {
    switch (key) {
    case Qt::Key_Udiaeresis: return 0xBA;  // VK_OEM_1
    case Qt::Key_Odiaeresis: return 0xC0;  // VK_OEM_3
    case Qt::Key_ssharp: return 0xDB;      // VK_OEM_4
    case Qt::Key_Adiaeresis: return 0xDE;  // VK_OEM_7
    case Qt::Key_degree:
    case Qt::Key_Dead_Circumflex: return 0xDC;  // VK_OEM_5
    case Qt::Key_acute:
    case Qt::Key_Dead_Acute:
    case Qt::Key_Dead_Grave: return 0xDD;  // VK_OEM_6
    case Qt::Key_section: return '3';
    case Qt::Key_twosuperior: return '2';
    case Qt::Key_threesuperior: return '3';
    case Qt::Key_mu: return 'M';
    default: return 0;
    }
}

// The letter or digit of the key at a place of the letter and digit rows,
// by its scan code (X11 key codes are scan codes plus 8); 0 elsewhere.
UINT keyOfLetterRows(quint32 nativeScanCode) {
    static const char rows[] = "\0\0" "1234567890" "\0\0\0\0" "QWERTYUIOP"
                               "\0\0\0\0" "ASDFGHJKL" "\0\0\0\0\0" "ZXCVBNM";
    const quint32 scan = nativeScanCode > 8 ? nativeScanCode - 8 : 0;
    return scan < sizeof rows - 1 ? UINT(static_cast<unsigned char>(rows[scan])) : 0;
}

// The virtual-key code of a key press: every key has one, an OEM code where
// no virtual key fits.
UINT virtualKey(const QKeyEvent *event) {
    const int key = event->key();
    if (event->modifiers() & Qt::KeypadModifier)
        if (UINT code = keypadKey(key)) return code;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return UINT(key);
    if (UINT code = namedKey(key)) return code;
    if (UINT code = germanKey(key)) return code;
    // A sign typed on a letter or digit key (AltGr+Q for @) has that key's code.
    if (UINT code = keyOfLetterRows(event->nativeScanCode())) return code;
    // Punctuation by the key it sits on in the US layout (the OEM codes).
    const QString text = event->text();
    if (text.size() == 1) {
        static const char plain[] = ";=,-./`[\\]'";
        static const char shifted[] = ":+<_>?~{|}\"";
        static const UINT codes[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
        static const char digits[] = ")!@#$%^&*(";
        const char c = text[0].toLatin1();
        for (int i = 0; c && plain[i]; ++i)
            if (c == plain[i] || c == shifted[i]) return codes[i];
        for (int i = 0; c && digits[i]; ++i)
            if (c == digits[i]) return UINT('0' + i);
    }
    // Other letters (é, ç, ñ, ...) by their base letter.
    if (!text.isEmpty()) {
        const QString base = text.normalized(QString::NormalizationForm_D).left(1).toUpper();
        if (base.size() == 1 && base[0] >= u'A' && base[0] <= u'Z') return UINT(base[0].unicode());
    }
    const bool deadKey = key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
    return !text.isEmpty() || deadKey ? kOemMiscellaneous : kNoVirtualKey;
}

// Alt held (without Ctrl: AltGr and Ctrl+Alt make ordinary keys), F10 and
// Alt itself go to the menu: WM_SYSKEYDOWN, as on Windows.
bool isSystemKey(const QKeyEvent *event, UINT key) {
    if (event->key() == Qt::Key_AltGr) return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) return key == VK_F10;
    return (modifiers & Qt::AltModifier) || key == VK_F10 || key == VK_MENU;
}

// The keys beside the main block that Windows marks as extended (bit 24).
bool isExtendedKey(const QKeyEvent *event) {
    if (event->modifiers() & Qt::KeypadModifier) return event->key() == Qt::Key_Enter || event->key() == Qt::Key_Slash;
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_AltGr:
    case Qt::Key_NumLock:
    case Qt::Key_Print:
        return true;
    default:
        return false;
    }
}

LPARAM keyData(const QKeyEvent *event, bool system, bool release) {
    const quint32 native = event->nativeScanCode();
    LPARAM data = 1 | (LPARAM((native > 8 ? native - 8 : 0) & 0xff) << 16);
    if (isExtendedKey(event)) data |= LPARAM(1) << 24;
    if ((system && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_AltGr) data |= LPARAM(1) << 29;
    if (release || event->isAutoRepeat()) data |= LPARAM(1) << 30;
    if (release) data |= LPARAM(1u) << 31;
    return data;
}

void deliverKey(HWND window, QKeyEvent *event, bool release) {
    if (!findWindow(window)) {
        event->ignore();
        return;
    }
    const UINT key = virtualKey(event);
    const bool system = isSystemKey(event, key);
    const UINT message = release ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    event->accept();
    heldModifiers = event->modifiers();
    // AltGr is Ctrl and the right Alt together on Windows.
    if (event->key() == Qt::Key_AltGr && !event->isAutoRepeat()) {
        callWindowProc(window, release ? WM_KEYUP : WM_KEYDOWN, VK_CONTROL,
                       1 | (LPARAM(0x1D) << 16) | (release ? LPARAM(3u) << 30 : 0));
        if (!findWindow(window)) return;
    }
    callWindowProc(window, message, key, keyData(event, system, release));
}

bool pointerDevicePresent() {
    const QList<const QInputDevice *> devices = QInputDevice::devices();
    // A platform that lists no devices cannot tell: assume the usual mouse.
    if (devices.isEmpty()) return true;
    for (const QInputDevice *device : devices) {
        switch (device->type()) {
        case QInputDevice::DeviceType::Mouse:
        case QInputDevice::DeviceType::TouchPad:
        case QInputDevice::DeviceType::Stylus:
        case QInputDevice::DeviceType::Airbrush:
        case QInputDevice::DeviceType::Puck:
            return true;
        default:
            break;
        }
    }
    return false;
}

}  // namespace

void resetInput() {
    heldModifiers = Qt::NoModifier;
}

void ClientWidget::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    if (UINT message = buttonMessage(event->button(), true)) deliverMouse(handle, event, message);
}

void ClientWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (UINT message = buttonMessage(event->button(), false)) deliverMouse(handle, event, message);
}

void ClientWidget::mouseMoveEvent(QMouseEvent *event) { deliverMouse(handle, event, WM_MOUSEMOVE); }

void ClientWidget::keyPressEvent(QKeyEvent *event) { deliverKey(handle, event, false); }

void ClientWidget::keyReleaseEvent(QKeyEvent *event) { deliverKey(handle, event, true); }

// Tab is a key like any other for the program.
bool ClientWidget::focusNextPrevChild(bool) { return false; }

}  // namespace winapi

/* The modifiers as the event behind the current message had them, which is
 * what Windows reports for the message being handled. */
SHORT WINAPI GetKeyState(int virtualKey) {
    Qt::KeyboardModifier modifier;
    switch (virtualKey) {
    case VK_SHIFT: modifier = Qt::ShiftModifier; break;
    case VK_CONTROL: modifier = Qt::ControlModifier; break;
    case VK_MENU: modifier = Qt::AltModifier; break;
    default: return 0;
    }
    return (winapi::heldModifiers & modifier) ? SHORT(0x8000) : 0;
}

/* SM_CXSCREEN, SM_CYSCREEN: the primary screen in logical pixels;
 * SM_MOUSEPRESENT: whether a pointing device is attached (1 where the
 * platform cannot tell); the frame, caption, menu, icon and cursor sizes of
 * the classic Windows look, from which CreateWindowExA takes the client size.
 * 0 for anything else. */
int WINAPI GetSystemMetrics(int index) {
    winapi::ensureApplication();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) return 0;
        const QSize size = screen->size();
        return index == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_MOUSEPRESENT:
        if (const std::optional<bool> pretended = winapi::testingState().mousePresent) return *pretended ? 1 : 0;
        return winapi::pointerDevicePresent() ? 1 : 0;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;  // 18 pixels and the line below
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 116;  // room for the caption's icon, buttons and a little of its text
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;  // the caption and the sizing frame
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
