// What the winapi source files share with each other. Not part of the API
// the program sees. Each section names the file that owns it.
#pragma once

#include <windows.h>

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing.h"

class QDialog;
class QWidget;

namespace winapi {

// ---- Application (system.cpp) ---------------------------------------------
// Creates the QApplication when there is none yet (tests, the entry point);
// Qt is given the program name of argv only, never the arguments.
void ensureApplication(int *argc = nullptr, char **argv = nullptr);
// The one module handle there is.
HINSTANCE moduleInstance();

// ---- Accessibility (accessible.cpp) -------------------------------------------
// Lets Qt show each window to screen readers as a frame named by its caption,
// its client area as the object the window answers WM_GETOBJECT with.
void installAccessibility();

// ---- GDI objects (gdi.cpp) --------------------------------------------------
// Handles of pens, brushes and bitmaps point at these. Bitmaps are made by
// LoadBitmapA (resources.cpp) and drawn by StretchBlt (stretch.cpp).
struct GdiObject {
    explicit GdiObject(int type) : type(type) {}
    virtual ~GdiObject() = default;
    int type;  // OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP
};
struct PenObject : GdiObject {
    PenObject(int style, int width, COLORREF color) : GdiObject(OBJ_PEN), style(style), width(width), color(color) {}
    int style;
    int width;
    COLORREF color;
};
struct BrushObject : GdiObject {
    BrushObject(COLORREF color, bool hollow) : GdiObject(OBJ_BRUSH), color(color), hollow(hollow) {}
    COLORREF color;
    bool hollow;
};
struct BitmapObject : GdiObject {
    BitmapObject(QImage image, int bitsPerPixel)
        : GdiObject(OBJ_BITMAP), image(std::move(image)), bitsPerPixel(bitsPerPixel) {}
    QImage image;  // QImage::Format_Mono for 1 bit per pixel (index 0 black), else RGB32
    int bitsPerPixel;
};
// The object behind a handle, or null when it is not one of ours (or deleted).
GdiObject *gdiObject(HGDIOBJ handle);
// Registers a new object and returns its handle.
HGDIOBJ registerGdiObject(GdiObject *object);
// Pens, brushes and bitmaps made so far, those alive now, and live DCs.
struct GdiCounts {
    int created;
    int live;
    int dcs;
};
GdiCounts gdiCounts();

// Icons (HICON, HCURSOR) are not GDI objects: every image of the group, largest first.
struct IconObject {
    std::vector<QImage> images;
    bool isCursor = false;
    QIcon icon() const;
};
IconObject *iconObject(HICON handle);

// ---- Resources (resources.cpp) ------------------------------------------------
// A resource type or name: a number (MAKEINTRESOURCE) or a string.
struct ResourceName {
    bool isNumber = true;
    WORD number = 0;
    std::string text;  // upper-cased, as the resource compiler stores names
    static ResourceName from(LPCSTR name);
};
struct ResourceData {
    const BYTE *data = nullptr;
    size_t size = 0;
    WORD language = 0;
};
// The module's compiled resources (the resource compiler's binary format);
// called by the program's resource object before main.
void registerModuleResources(const unsigned char *data, size_t size);
// The user's language from LC_ALL, LC_MESSAGES, LANG: MAKELANGID(LANG_GERMAN,
// SUBLANG_GERMAN) when it starts with "de", else MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US).
WORD userLanguage();
// The resource in the user's language, else in the language it has.
std::optional<ResourceData> findResource(const ResourceName &type, const ResourceName &name);

struct MenuItem {
    std::string text;  // UTF-8, with & mnemonics
    UINT id = 0;
    UINT flags = 0;  // MF_GRAYED, MF_POPUP, MF_SEPARATOR, ...
    std::vector<MenuItem> items;  // of a pop-up
    bool isPopup() const { return (flags & MF_POPUP) != 0; }
    bool isSeparator() const { return !isPopup() && id == 0 && text.empty(); }
};
std::optional<std::vector<MenuItem>> loadMenuTemplate(LPCSTR name);

struct DialogControl {
    ResourceName windowClass;  // 0x0080 button, 0x0082 static, ... or a class name
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    WORD id = 0;
    ResourceName text;  // a string, or a number (the icon of SS_ICON)
};
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    ResourceName menu;
    ResourceName windowClass;
    std::string caption;
    WORD pointSize = 0;  // with DS_SETFONT
    std::string font;
    std::vector<DialogControl> controls;
};
std::optional<DialogTemplate> loadDialogTemplate(LPCSTR name);

// ---- Windows (window.cpp) -------------------------------------------------------
// The top-level Qt widget of a window, owner of its modal boxes; null when
// the handle is not a live window.
QWidget *topLevelWidget(HWND window);
// A box the window owns has closed: the window takes the keyboard focus
// back at once, as on Windows, rather than whenever the desktop hands it on.
void focusAfterBox(HWND owner);
// The widget of the window's client area (dialogs are placed from its
// corner); null when the handle is not a live window.
QWidget *clientWidget(HWND window);
// Device pixels per logical pixel of the window's image (the screen's, or
// what a test pretends); 0 when the handle is not a live window.
qreal windowScale(HWND window);
// Whether a registered window class carries the icon: the program's own
// icon, which the desktop icon stands for.
bool isClassIcon(HICON icon);
// Where a top-level window of the size goes (frame position, inner size): no
// larger than the free area of the screen its owner is on, the decoration
// allowed for; at the given point or else centred on the owner; inside that area.
QRect placeOnScreen(QSize size, QWidget *owner, const QPoint *at = nullptr);

// ---- Dialogs (dialog.cpp) ---------------------------------------------------------
// A running dialog; its address is the dialog's HWND, the addresses of its
// controls' records are theirs.
struct ControlRecord {
    WORD id = 0;
    DWORD style = 0;
    QWidget *widget = nullptr;
    bool isPushButton = false;
    HWND handle() { return reinterpret_cast<HWND>(this); }
};
struct DialogRecord {
    DLGPROC procedure = nullptr;
    std::unique_ptr<QDialog> window;
    std::vector<std::unique_ptr<ControlRecord>> controls;  // in template order
    bool ended = false;
    INT_PTR result = 0;
    HWND handle() { return reinterpret_cast<HWND>(this); }
    void command(WORD id, HWND control);
    WORD enterCommand() const;
};
// The dialog of the handle while DialogBoxParamA runs it (ended or not);
// null otherwise.
DialogRecord *dialogRecord(HWND dialog);
// DialogBoxParamA on a template already loaded (winapi's own tests build templates).
INT_PTR dialogBoxFromTemplate(const DialogTemplate &dialog, HWND owner, DLGPROC procedure, LPARAM param);
// Ends every dialog still running, with -1.
void endRunningDialogs();

// ---- Help (help.cpp) --------------------------------------------------------------
// The viewer WinHelpA opened for the window, while it shows: its window, the
// help file it found (empty when none) and the plain text it shows; a null
// window when there is none.
struct HelpViewerView {
    QWidget *window = nullptr;
    QString file;
    QString text;
};
HelpViewerView helpViewerOf(HWND window);
// Closes every help viewer.
void closeHelpViewers();

// ---- What tests pretend and count (testing.cpp) -------------------------------------
// Set through testing.h; read where the real answer is made.
struct TestingState {
    std::optional<bool> mousePresent;  // what SM_MOUSEPRESENT answers (input.cpp); none: the truth
    qreal deviceScale = 0;             // every window's pixel ratio (window.cpp); 0: the screen's
    int beeps = 0;                     // MessageBeep's sounds since the start (system.cpp)
    bool recordWinEvents = false;      // NotifyWinEvent keeps what it is told (accessible.cpp)
    std::vector<testing::WinEvent> winEvents;
};
TestingState &testingState();

// ---- Scripted modal boxes (testing.cpp) ---------------------------------------------
// What a test scripted for MessageBoxA (messagebox.cpp) and
// DialogBoxParamA (dialog.cpp) to answer in place of the user.
struct ModalScript {
    std::deque<int> answers;
    std::vector<testing::ShownBox> shown;
    std::deque<std::function<void(HWND)>> dialogActions;
    std::function<void(const std::string &)> unexpected;
};
ModalScript &modalScript();
// Tells the test's handler of unexpected boxes, when it has one.
void reportUnexpected(const std::string &what);

}  // namespace winapi
