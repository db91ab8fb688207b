// Active Accessibility as the board uses it: an object handed over by
// LresultFromObject and taken back by ObjectFromLresult, WM_GETOBJECT
// answered by a window procedure, NotifyWinEvent sending the window nothing
// while no reader listens, and the text calls the names are made with.
#include <windows.h>
#include <oleacc.h>

#include <cstring>

#include "probe.h"

namespace {

// One static Object is served to a reader by two routes, straight from WinMain and through the
// window procedure's answer to WM_GETOBJECT, and readBack prints what comes out of each, so the
// two blocks of output can be compared. WinMain runs the steps in order: COM is initialized before
// the first hand-over, and the window must exist before it is sent messages or named in events.
// getObjects is shared between the procedure, which counts, and WinMain, which clears it before
// the event step. Text passes through utf16 on its way in and printText on its way out.
int getObjects;  // WM_GETOBJECT messages the window received

// Prints the code units in hex, so the output stays plain ASCII whatever the code page: "Größe"
// gives length 5, 0047 0072 00f6 00df 0065. A null BSTR counts as length 0.
void printText(const char *what, BSTR text) {
    char utf8[200] = "";
    // Each unit takes five characters, and the margin of 8 leaves room for them and the
    // terminating zero. At most 39 units are written; the length printed is still the whole one.
    for (UINT i = 0, n = 0; i < SysStringLen(text) && n + 8 < sizeof utf8; ++i)
        n += std::snprintf(utf8 + n, sizeof utf8 - n, "%04x ", unsigned(text[i]));
    probePrintf("%s: length %u, %s\n", what, SysStringLen(text), utf8);
}

// The caller owns the returned BSTR. With -1 the terminating zero is converted too, which
// SysAllocString needs to find the end. Text that does not fit into 100 units makes the conversion
// return 0, and the result is null.
BSTR utf16(const char *text) {
    WCHAR wide[100];
    return MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 100) ? SysAllocString(wide) : nullptr;
}

// A list of three items; the probe reads it back through what it gets.
class Object : public IAccessible {
public:
    LONG references = 1;
    // The three interfaces form a single inheritance chain, so one pointer serves for all of them.
    // The reference added here belongs to the caller.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IAccessible)) {
            *object = static_cast<IAccessible *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    // Only counts: the object has static storage, so nothing is deleted when the count reaches
    // zero.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override {
        *parent = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override {
        *count = 3;
        return S_OK;
    }
    // The items are no objects of their own. S_FALSE with a null pointer tells the reader to ask
    // this object about them, passing the child's number.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch **child) override {
        *child = nullptr;
        return S_FALSE;
    }
    // Child 0 is the list itself, 1 to 3 are its items, which share one name. A refused child
    // leaves *name untouched, which readBack relies on.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override {
        if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > 3) return E_INVALIDARG;
        *name = utf16(child.lVal == CHILDID_SELF ? "Liste" : "Schlüssel");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override {
        role->vt = VT_I4;
        role->lVal = child.lVal == CHILDID_SELF ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override {
        state->vt = VT_I4;
        // Every child is focusable and only item 2 is selected, the same item get_accFocus names.
        // For child 2 the value prints as 100002 in hex.
        state->lVal = STATE_SYSTEM_FOCUSABLE | (child.lVal == 2 ? STATE_SYSTEM_SELECTED : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *, VARIANT, LONG *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) override {
        child->vt = VT_I4;
        child->lVal = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT) override {
        *left = 10;
        *top = 20;
        *width = 30;
        *height = 40;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT *) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
};

Object object;

VARIANT child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// What a reader reads of an object it got.
void readBack(const char *what, IAccessible *got) {
    LONG count = 0;
    BSTR name = nullptr, item = nullptr;
    VARIANT role, state, focus;
    LONG left, top, width, height;
    probePrintf("%s: children %ld\n", what, long(got->get_accChildCount(&count) == S_OK ? count : -1));
    if (got->get_accName(child(CHILDID_SELF), &name) == S_OK) printText("  name", name);
    if (got->get_accName(child(3), &item) == S_OK) printText("  item 3", item);
    got->get_accRole(child(1), &role);
    got->get_accState(child(2), &state);
    got->get_accFocus(&focus);
    got->accLocation(&left, &top, &width, &height, child(1));
    probePrintf("  role %ld, state %lx, focus %ld, place %ld,%ld %ldx%ld\n", long(role.lVal), long(state.lVal),
                long(focus.lVal), long(left), long(top), long(width), long(height));
    // Item 4 lies just past the last one. As the refusal leaves the variable alone, it still holds
    // item 3's string for the SysFreeString below.
    probePrintf("  name of child 4: %s\n", got->get_accName(child(4), &item) == E_INVALIDARG ? "refused" : "given");
    SysFreeString(name);
    SysFreeString(item);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETOBJECT) {
        ++getObjects;
        // OBJID_CLIENT is negative, so both sides are cut to 32 bits: the comparison then holds
        // whether or not lParam arrives sign-extended. wParam is passed on as it came with the
        // message.
        if (DWORD(lParam) == DWORD(OBJID_CLIENT)) return LresultFromObject(IID_IAccessible, wParam, &object);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    probePrintf("CoInitialize: %s\n", CoInitialize(nullptr) == S_OK ? "S_OK" : "other");

    // Handed over and taken back, as a reader takes what WM_GETOBJECT answers.
    const LRESULT token = LresultFromObject(IID_IAccessible, 0, &object);
    // The token's value can differ from run to run, so only its sign is printed; errors are not
    // positive.
    probePrintf("LresultFromObject: %s\n", token > 0 ? "a token" : "an error");
    void *got = nullptr;
    const HRESULT taken = ObjectFromLresult(token, IID_IAccessible, 0, &got);
    probePrintf("ObjectFromLresult: %s\n", taken == S_OK && got ? "S_OK" : "failed");
    if (got) {
        readBack("round trip", static_cast<IAccessible *>(got));
        // Gives back the reference ObjectFromLresult handed out.
        static_cast<IAccessible *>(got)->Release();
    }

    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = "AccessibleProbe";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "AccessibleProbe", "Probe", WS_OVERLAPPEDWINDOW, 40, 40, 300, 300, nullptr,
                                  nullptr, instance, nullptr);

    // The client's object comes from the window procedure; other objects
    // from the default, which has none of its own to give for the probe.
    const LRESULT client = SendMessageA(window, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    // The pointer from the round trip has been released. When client is not positive,
    // ObjectFromLresult is not called at all, and the test below would otherwise see the old
    // pointer.
    got = nullptr;
    probePrintf("WM_GETOBJECT for the client: %s\n",
                client > 0 && ObjectFromLresult(client, IID_IAccessible, 0, &got) == S_OK && got ? "an object"
                                                                                               : "nothing");
    if (got) {
        readBack("from the window", static_cast<IAccessible *>(got));
        static_cast<IAccessible *>(got)->Release();
    }

    // Nobody listens: the window hears nothing of its events.
    getObjects = 0;
    NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, 2);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, 3);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, 2);
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CLIENT, 1);
    NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, 2);
    probePrintf("NotifyWinEvent: %d WM_GETOBJECT\n", getObjects);

    // Client coordinates go to the screen by the client's corner.
    POINT origin = {0, 0}, point = {10, 20};
    ClientToScreen(window, &origin);
    ClientToScreen(window, &point);
    // Only the difference is printed, since the corner's own place depends on the window's borders
    // and caption.
    probePrintf("ClientToScreen: (10, 20) lies %ld, %ld from the corner\n", long(point.x - origin.x),
                long(point.y - origin.y));

    // The names are UTF-8 in the program, UTF-16 for the reader.
    WCHAR wide[20];
    // A size of 0 asks for the length needed: nine letters and the terminating zero make 10,
    // though the UTF-8 text has ten bytes before its zero.
    probePrintf("MultiByteToWideChar size: %d\n", MultiByteToWideChar(CP_UTF8, 0, "Schlüssel", -1, nullptr, 0));
    // Four units cannot hold the ten needed, so the call fails with 0 instead of returning a
    // shortened count.
    probePrintf("MultiByteToWideChar too small: %d\n", MultiByteToWideChar(CP_UTF8, 0, "Schlüssel", -1, wide, 4));
    // The seven bytes are exactly the word, ö taking two. Six units result, and no terminating
    // zero is written or counted.
    probePrintf("MultiByteToWideChar without zero: %d\n", MultiByteToWideChar(CP_UTF8, 0, "Klötze", 7, wide, 20));
    BSTR text = utf16("Größe");
    printText("SysAllocString", text);
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_BSTR;
    held.bstrVal = text;
    // Frees the string, which held has owned since the assignment, so text must not be used or
    // freed afterwards. The type becomes VT_EMPTY, printed as 0.
    const HRESULT cleared = VariantClear(&held);
    probePrintf("VariantClear: %s, type %d\n", cleared == S_OK ? "S_OK" : "failed", int(held.vt));

    DestroyWindow(window);
    CoUninitialize();
    return 0;
}
