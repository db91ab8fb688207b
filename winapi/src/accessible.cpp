// Active Accessibility on Qt's accessibility (AT-SPI on Linux): the tokens
// WM_GETOBJECT answers with, the events of NotifyWinEvent, and the
// interfaces through which Qt shows the desktop's screen readers a window as
// a frame named by its caption and its client area as the program's own
// accessible object with its children. Nothing here runs while no reader
// listens: Qt asks for no interface, and NotifyWinEvent returns at once.
#include <oleacc.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <map>

#include "windowing.h"

namespace winapi {

namespace {

// LresultFromObject's tokens, each holding a reference until it is claimed.
struct Tokens {
    std::map<LRESULT, IUnknown *> objects;
    LRESULT next = 1;
};
Tokens &tokens() {
    static Tokens instance;
    return instance;
}

VARIANT childVariant(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

QString takeString(BSTR text) {
    QString result;
    if (text) result = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), SysStringLen(text));
    SysFreeString(text);
    return result;
}

// The role values of Active Accessibility are Qt's own role numbers.
QAccessible::Role roleOf(const VARIANT &role) {
    if (role.vt == VT_I4 && role.lVal > 0 && role.lVal <= 0x40) return QAccessible::Role(role.lVal);
    return QAccessible::Client;
}

QAccessible::State stateOf(LONG bits) {
    QAccessible::State s;
    s.disabled = (bits & STATE_SYSTEM_UNAVAILABLE) != 0;
    s.selected = (bits & STATE_SYSTEM_SELECTED) != 0;
    s.focused = (bits & STATE_SYSTEM_FOCUSED) != 0;
    s.pressed = (bits & STATE_SYSTEM_PRESSED) != 0;
    s.checked = (bits & STATE_SYSTEM_CHECKED) != 0;
    s.readOnly = (bits & STATE_SYSTEM_READONLY) != 0;
    s.invisible = (bits & STATE_SYSTEM_INVISIBLE) != 0;
    s.offscreen = (bits & STATE_SYSTEM_OFFSCREEN) != 0;
    s.focusable = (bits & STATE_SYSTEM_FOCUSABLE) != 0;
    s.selectable = (bits & STATE_SYSTEM_SELECTABLE) != 0;
    return s;
}

class ChildAccessible;

// When the client area gets the keyboard focus, Qt tells the readers of the
// widget; the child the program's object says has the focus is told of
// after it, so that coming back to the window the reader lands where the
// program's own focus is.
class FocusFollower : public QObject {
public:
    explicit FocusFollower(QWidget *client) : QObject(client) { client->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The client area: a widget to Qt, and what the program's object says of
// itself and its children once the window answered WM_GETOBJECT (a window
// that does not is a plain widget without children).
class ClientAccessible : public QAccessibleWidget {
public:
    explicit ClientAccessible(ClientWidget *client) : QAccessibleWidget(client, QAccessible::Client) {
        new FocusFollower(client);
    }
    ~ClientAccessible() override {
        if (server_) server_->Release();
    }

    // The program's object, asked for once.
    IAccessible *server() {
        if (asked_) return server_;
        asked_ = true;
        const HWND window = static_cast<ClientWidget *>(widget())->handle;
        const LRESULT answer = callWindowProc(window, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
        void *object = nullptr;
        if (answer > 0 && SUCCEEDED(ObjectFromLresult(answer, IID_IAccessible, 0, &object)))
            server_ = static_cast<IAccessible *>(object);
        return server_;
    }

    // The interface of child id (1 and up), made at the first use; null
    // for an id the object does not have.
    QAccessibleInterface *childById(LONG id);

    // The state bits of a child as the object gives them now, remembered so
    // that a change can be told.
    LONG stateBits(LONG id) {
        VARIANT state;
        VariantInit(&state);
        LONG bits = 0;
        if (server() && server()->get_accState(childVariant(id), &state) == S_OK && state.vt == VT_I4)
            bits = state.lVal;
        VariantClear(&state);
        shownBits_[id] = bits;
        return bits;
    }
    // What changed since the bits were last read.
    QAccessible::State changedStates(LONG id) {
        const auto known = shownBits_.find(id);
        const LONG before = known == shownBits_.end() ? 0 : known->second;
        return stateOf(stateBits(id) ^ before);
    }

    QString childText(LONG id, QAccessible::Text t) {
        IAccessible *object = server();
        if (!object) return QString();
        BSTR text = nullptr;
        HRESULT result = E_NOTIMPL;
        if (t == QAccessible::Name) result = object->get_accName(childVariant(id), &text);
        else if (t == QAccessible::Description) result = object->get_accDescription(childVariant(id), &text);
        else if (t == QAccessible::Value) result = object->get_accValue(childVariant(id), &text);
        else if (t == QAccessible::Help) result = object->get_accHelp(childVariant(id), &text);
        if (result != S_OK) {
            SysFreeString(text);
            return QString();
        }
        return takeString(text);
    }

    QAccessible::Role childRole(LONG id) {
        VARIANT role;
        VariantInit(&role);
        QAccessible::Role result = QAccessible::Client;
        if (server() && server()->get_accRole(childVariant(id), &role) == S_OK) result = roleOf(role);
        VariantClear(&role);
        return result;
    }

    QRect childRect(LONG id) {
        LONG left = 0, top = 0, width = 0, height = 0;
        if (!server() || server()->accLocation(&left, &top, &width, &height, childVariant(id)) != S_OK)
            return QRect();
        return QRect(left, top, width, height);
    }

    // A VARIANT naming a child (VT_I4) as its interface; null for the
    // object itself and for nothing.
    QAccessibleInterface *fromVariant(VARIANT &child) {
        QAccessibleInterface *result = nullptr;
        if (child.vt == VT_I4 && child.lVal != CHILDID_SELF) result = childById(child.lVal);
        VariantClear(&child);
        return result;
    }

    int childCount() const override {
        auto *self = const_cast<ClientAccessible *>(this);
        LONG count = 0;
        if (!self->server()) return QAccessibleWidget::childCount();
        return self->server_->get_accChildCount(&count) == S_OK ? int(count) : 0;
    }
    QAccessibleInterface *child(int index) const override {
        auto *self = const_cast<ClientAccessible *>(this);
        if (!self->server()) return QAccessibleWidget::child(index);
        return index >= 0 && index < childCount() ? self->childById(index + 1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override {
        auto *self = const_cast<ClientAccessible *>(this);
        if (!self->server()) return QAccessibleWidget::childAt(x, y);
        VARIANT hit;
        VariantInit(&hit);
        if (self->server_->accHitTest(x, y, &hit) != S_OK) return nullptr;
        return self->fromVariant(hit);
    }
    QAccessibleInterface *focusChild() const override {
        auto *self = const_cast<ClientAccessible *>(this);
        if (!self->server()) return QAccessibleWidget::focusChild();
        VARIANT focus;
        VariantInit(&focus);
        if (self->server_->get_accFocus(&focus) != S_OK) return nullptr;
        return self->fromVariant(focus);
    }
    QString text(QAccessible::Text t) const override {
        const QString own = const_cast<ClientAccessible *>(this)->childText(CHILDID_SELF, t);
        return own.isEmpty() ? QAccessibleWidget::text(t) : own;
    }
    QAccessible::Role role() const override {
        auto *self = const_cast<ClientAccessible *>(this);
        return self->server() ? self->childRole(CHILDID_SELF) : QAccessible::Client;
    }

private:
    bool asked_ = false;
    IAccessible *server_ = nullptr;
    std::map<LONG, ChildAccessible *> children_;
    std::map<LONG, LONG> shownBits_;
};

// One child of the program's object, an element known by its id. The
// accessibility cache owns it; once its window is gone it is no longer
// valid and says nothing.
class ChildAccessible : public QAccessibleInterface {
public:
    ChildAccessible(ClientWidget *client, LONG id) : client_(client), id_(id) {}
    LONG id() const { return id_; }
    const QWidget *client() const { return client_; }

    bool isValid() const override { return owner() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return client_ ? client_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return owner(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        ClientAccessible *o = owner();
        return o ? o->childText(id_, t) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        ClientAccessible *o = owner();
        return o ? o->childRect(id_) : QRect();
    }
    QAccessible::Role role() const override {
        ClientAccessible *o = owner();
        return o ? o->childRole(id_) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        ClientAccessible *o = owner();
        if (!o) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        return stateOf(o->stateBits(id_));
    }

private:
    ClientAccessible *owner() const {
        if (!client_) return nullptr;
        auto *o = dynamic_cast<ClientAccessible *>(QAccessible::queryAccessibleInterface(client_.data()));
        return o && o->server() ? o : nullptr;
    }

    QPointer<ClientWidget> client_;
    LONG id_;
};

QAccessibleInterface *ClientAccessible::childById(LONG id) {
    LONG count = 0;
    if (!server() || server_->get_accChildCount(&count) != S_OK || id < 1 || id > count) return nullptr;
    auto found = children_.find(id);
    if (found != children_.end()) return found->second;
    auto *child = new ChildAccessible(static_cast<ClientWidget *>(widget()), id);
    QAccessible::registerAccessibleInterface(child);
    children_[id] = child;
    stateBits(id);
    return child;
}

bool FocusFollower::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) return false;
    auto *client = dynamic_cast<ClientAccessible *>(QAccessible::queryAccessibleInterface(watched));
    if (QAccessibleInterface *focused = client ? client->focusChild() : nullptr) {
        QAccessibleEvent notice(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&notice);
    }
    return false;
}

int ClientAccessible::indexOfChild(const QAccessibleInterface *child) const {
    auto *own = dynamic_cast<const ChildAccessible *>(child);
    if (own) return own->client() == widget() ? int(own->id()) - 1 : -1;
    return server_ ? -1 : QAccessibleWidget::indexOfChild(child);
}

// Qt's interfaces for the two widgets of a window; its own for the rest.
QAccessibleInterface *windowAccessible(const QString &key, QObject *object) {
    if (key != QLatin1String("QWidget")) return nullptr;
    if (auto *client = dynamic_cast<ClientWidget *>(object)) return new ClientAccessible(client);
    if (auto *frame = dynamic_cast<FrameWidget *>(object)) return new QAccessibleWidget(frame, QAccessible::Window);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(windowAccessible);
}

}  // namespace winapi

/* A token for the object's interface, holding a reference of its own. */
LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object) {
    (void)wParam;
    if (!object) return LRESULT(E_INVALIDARG);
    void *asked = nullptr;
    if (FAILED(object->QueryInterface(riid, &asked)) || !asked) return LRESULT(E_NOINTERFACE);
    winapi::Tokens &t = winapi::tokens();
    const LRESULT token = t.next++;
    t.objects[token] = static_cast<IUnknown *>(asked);
    return token;
}

/* Claims the token: the interface asked for, with the token's reference
 * handed on (or released when the interface is refused). */
HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wParam, void **object) {
    (void)wParam;
    if (!object) return E_POINTER;
    *object = nullptr;
    winapi::Tokens &t = winapi::tokens();
    const auto found = t.objects.find(result);
    if (found == t.objects.end()) return E_INVALIDARG;
    IUnknown *held = found->second;
    t.objects.erase(found);
    const HRESULT answer = held->QueryInterface(riid, object);
    held->Release();
    return answer;
}

/* Tells Qt, which tells the screen readers; the client area's objects and
 * the window itself are known. */
void WINAPI NotifyWinEvent(DWORD event, HWND window, LONG idObject, LONG idChild) {
    using namespace winapi;
    if (testingState().recordWinEvents) testingState().winEvents.push_back({event, window, idObject, idChild});
    if (!QAccessible::isActive()) return;
    Window *w = findWindow(window);
    if (!w) return;
    QAccessibleInterface *target = nullptr;
    ClientAccessible *client = nullptr;
    if (idObject == OBJID_CLIENT && w->client) {
        client = dynamic_cast<ClientAccessible *>(QAccessible::queryAccessibleInterface(w->client));
        if (!client) return;
        target = idChild == CHILDID_SELF ? client : client->childById(idChild);
    } else if (idObject == OBJID_WINDOW && idChild == CHILDID_SELF && w->frame) {
        target = QAccessible::queryAccessibleInterface(w->frame.data());
    }
    if (!target) return;

    QAccessible::Event type;
    switch (event) {
    case EVENT_OBJECT_STATECHANGE: {
        if (!client || idChild == CHILDID_SELF) return;
        QAccessibleStateChangeEvent change(target, client->changedStates(idChild));
        QAccessible::updateAccessibility(&change);
        return;
    }
    case EVENT_OBJECT_FOCUS: type = QAccessible::Focus; break;
    case EVENT_OBJECT_NAMECHANGE: type = QAccessible::NameChanged; break;
    case EVENT_OBJECT_LOCATIONCHANGE: type = QAccessible::LocationChanged; break;
    case EVENT_OBJECT_SELECTION: type = QAccessible::Selection; break;
    case EVENT_OBJECT_SELECTIONADD: type = QAccessible::SelectionAdd; break;
    case EVENT_OBJECT_SELECTIONREMOVE: type = QAccessible::SelectionRemove; break;
    case EVENT_OBJECT_REORDER: type = QAccessible::ObjectReorder; break;
    case EVENT_OBJECT_SHOW: type = QAccessible::ObjectShow; break;
    case EVENT_OBJECT_HIDE: type = QAccessible::ObjectHide; break;
    default: return;
    }
    QAccessibleEvent notice(target, type);
    QAccessible::updateAccessibility(&notice);
}
