// Active Accessibility on Qt's: a window is a frame named by its caption, its
// client area the object its procedure answers WM_GETOBJECT with, and no
// window is asked anything while no screen reader listens.
#include <oleacc.h>

#include <QAccessible>
#include <QWidget>

#include <cstring>

#include "src/internal.h"
#include "window_fixture.h"

namespace {

// A list of two items, the second focused and selected.
class TwoItems : public IAccessible {
public:
    // The three interfaces form one inheritance chain, so the same IAccessible pointer answers for
    // each. A reference is added only on success; an unknown id sets the caller's pointer to null
    // and leaves the count alone, which TokensAreClaimedOnce relies on.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) override {
        const bool known = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
                           IsEqualIID(riid, IID_IAccessible);
        *object = known ? static_cast<IAccessible *>(this) : nullptr;
        if (known) AddRef();
        return known ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    // Only counts and never deletes, because the tests keep the object in static or automatic
    // storage and read the count afterwards.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override {
        return E_NOTIMPL;
    }
    // S_FALSE with a null pointer means there is no such object, which is an answer and not an
    // error.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override {
        *parent = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override {
        *count = 2;
        return S_OK;
    }
    // The items have no objects of their own: they are reached through this object with child ids
    // 1 and 2, while id 0 (CHILDID_SELF) is the list itself.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch **child) override {
        *child = nullptr;
        return S_FALSE;
    }
    // The child id indexes the names directly, so 0 gives the list's name. An id of another type
    // or outside 0 to 2 is refused before the array is read, and the name is left unset. The
    // string on success is newly allocated and belongs to the caller.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override {
        static const char16_t *names[] = {u"Liste", u"erstes", u"zweites"};
        if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > 2) return E_INVALIDARG;
        *name = SysAllocString(reinterpret_cast<const OLECHAR *>(names[child.lVal]));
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
        // The second item gets all three flags and anything else only the focusable one; this has
        // to agree with the id that get_accFocus reports.
        state->lVal = STATE_SYSTEM_FOCUSABLE | (child.lVal == 2 ? STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED : 0);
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
    // The left edge encodes the child id, so that each item has a place of its own: item 1 starts
    // at x = 100 and item 2 at x = 200, both 30 wide.
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child) override {
        *left = 100 * child.lVal;
        *top = 20;
        *width = 30;
        *height = 40;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT *) override { return DISP_E_MEMBERNOTFOUND; }
    // Only x decides: 105 is item 1, 205 is item 2, and 5 is the list itself. The bands begin at
    // the left edges that accLocation gives.
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG, VARIANT *child) override {
        child->vt = VT_I4;
        child->lVal = x >= 200 ? 2 : x >= 100 ? 1 : CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

    // Starts at one for the test that owns the object, so a balanced use by others brings it back
    // to 1.
    LONG references = 1;
};

class Accessible : public WindowTest {
protected:
    // Counts the WM_GETOBJECT messages the window received, whether or not the test's handler
    // answered them; each comparison adds 0 or 1.
    int questions() {
        int count = 0;
        for (const Received &r : received) count += r.message == WM_GETOBJECT;
        return count;
    }
    QAccessibleInterface *client(HWND window) {
        return QAccessible::queryAccessibleInterface(winapi::clientWidget(window));
    }
};

TEST_F(Accessible, WindowIsAFrameNamedByItsCaption) {
    HWND window = create({});
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(winapi::topLevelWidget(window));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), "Test");
}

TEST_F(Accessible, ClientIsTheObjectTheWindowGives) {
    // Static, so that the handler can name it without a capture and it outlives the window whose
    // interface holds a reference to it.
    static TwoItems items;
    handler = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // Only the low 32 bits are compared: OBJID_CLIENT is negative, and a 64-bit lParam may
        // carry it with or without its sign extended.
        if (message == WM_GETOBJECT && DWORD(lParam) == DWORD(OBJID_CLIENT))
            return LresultFromObject(IID_IAccessible, wParam, &items);
        return std::nullopt;
    };
    HWND window = create({});
    QAccessibleInterface *list = client(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "Liste");
    ASSERT_EQ(list->childCount(), 2);
    const struct {
        int index;
        const char *name;
        bool focused;
        // Qt counts children from 0 and the object from 1, so index 0 is child id 1 with its left
        // edge at 100 * 1.
        QRect rect;
    } children[] = {{0, "erstes", false, QRect(100, 20, 30, 40)}, {1, "zweites", true, QRect(200, 20, 30, 40)}};
    for (const auto &c : children) {
        QAccessibleInterface *item = list->child(c.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item, list->child(c.index)) << "one interface a child";
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->rect(), c.rect);
        EXPECT_TRUE(item->state().focusable);
        EXPECT_EQ(item->state().focused, c.focused);
        // The focused flag serves for both states, since the object gives them to the same item.
        EXPECT_EQ(item->state().selected, c.focused);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), c.index);
        // Five pixels inside the item's left edge, so x is 105 or 205.
        EXPECT_EQ(list->childAt(c.rect.x() + 5, 30), item);
    }
    EXPECT_EQ(list->focusChild(), list->child(1));
    // The hit test answers CHILDID_SELF here, which must not turn into a child.
    EXPECT_EQ(list->childAt(5, 30), nullptr);
    // Index 2 would be child id 3, one past the count.
    EXPECT_EQ(list->child(2), nullptr);
    EXPECT_EQ(questions(), 1) << "the object is asked for once";
    // Every token was claimed, and the object keeps only the reference the
    // interface holds.
    EXPECT_EQ(items.references, 2);
    DestroyWindow(window);
}

TEST_F(Accessible, ClientWithoutAnObjectIsAPlainWidget) {
    HWND window = create({});
    QAccessibleInterface *area = client(window);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->role(), QAccessible::Client);
    EXPECT_EQ(area->childCount(), 0);
    // The question is asked here too, but no handler answers it with an object.
    EXPECT_EQ(questions(), 1);
}

TEST_F(Accessible, NoReaderNoQuestion) {
    // With a reader active the count of zero below would prove nothing, so the test stops here.
    ASSERT_FALSE(QAccessible::isActive());
    HWND window = create({});
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    for (DWORD event : {EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_STATECHANGE})
        NotifyWinEvent(event, window, OBJID_CLIENT, 1);
    // Lets anything queued by the painting and the notifications arrive before the questions are
    // counted.
    winapi::testing::processEvents();
    EXPECT_EQ(questions(), 0);
}

TEST_F(Accessible, TokensAreClaimedOnce) {
    TwoItems items;
    const LRESULT token = LresultFromObject(IID_IAccessible, 0, &items);
    // A token is positive; a failure comes back as a negative HRESULT in the same value.
    ASSERT_GT(token, 0);
    EXPECT_EQ(items.references, 2);
    void *got = nullptr;
    EXPECT_EQ(ObjectFromLresult(token, IID_IAccessible, 0, &got), S_OK);
    EXPECT_EQ(got, static_cast<IAccessible *>(&items));
    // The first claim used the token up. The pointer still holds the object from that claim, so
    // the null checked next shows that the failed call cleared it.
    EXPECT_EQ(ObjectFromLresult(token, IID_IAccessible, 0, &got), E_INVALIDARG);
    EXPECT_EQ(got, nullptr);
    static const IID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // QueryInterface refuses this id, so no token is made and no reference may remain.
    EXPECT_LT(LresultFromObject(unknown, 0, &items), 0);
    // Gives back the reference that the successful claim handed over, leaving only the test's own.
    static_cast<IAccessible *>(&items)->Release();
    EXPECT_EQ(items.references, 1);
}

}  // namespace
