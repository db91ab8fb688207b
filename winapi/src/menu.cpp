// The menu bar of a window, built from its class's menu resource in the
// user's language; choosing an item sends WM_COMMAND with its id.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <map>
#include <memory>

#include "windowing.h"

namespace winapi {

namespace {

struct Entry {
    QPointer<QAction> action;
    std::string text;
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED as last set
    QMenu *parent = nullptr;  // the pop-up holding it; null on the bar itself
};

struct Menu {
    HWND window = nullptr;
    std::map<UINT, Entry> commands;  // by command id
    std::vector<Entry> bar;          // the bar's own entries, by position
};

struct Menus {
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t next = 0x30000;
};

Menus &menus() {
    static Menus instance;
    return instance;
}

Menu *findMenu(HMENU handle) {
    auto it = menus().menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == menus().menus.end() ? nullptr : it->second.get();
}

constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED;
constexpr UINT kChecked = 0x0008;

// The bar's keyboard mode, as Windows has it on every platform: a lone Alt
// highlights the first menu; Return or Down opens it, the arrows move, Esc
// or another Alt leaves. Qt's menu bar does this where the style asks for it,
// and has the focus meanwhile; its menu under the keys is drawn as an open
// one is, which some styles (Fusion) would leave plain until it opens.
class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected)) {
            QStyleOptionMenuItem highlighted(*item);
            highlighted.state |= State_Sunken;
            QProxyStyle::drawControl(element, &highlighted, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QAction *addEntry(QWidget *parent, QAction *action) {
    parent->addAction(action);
    return action;
}

void addItems(Menu &menu, HWND window, QWidget *parent, const std::vector<MenuItem> &items, bool onBar) {
    for (const MenuItem &item : items) {
        const QString text = QString::fromUtf8(item.text.c_str());
        Entry entry;
        entry.text = item.text;
        entry.flags = item.flags & kStateMask;
        entry.parent = qobject_cast<QMenu *>(parent);
        if (item.isPopup()) {
            auto *popup = new QMenu(text, parent);
            // No icon of its own, nor the desktop's: a pop-up is no window
            // the desktop shows.
            popup->setWindowIcon(QIcon());
            entry.action = popup->menuAction();
            addEntry(parent, popup->menuAction());
            addItems(menu, window, popup, item.items, false);
        } else if (item.isSeparator() || (item.flags & MF_SEPARATOR)) {
            auto *separator = new QAction(parent);
            separator->setSeparator(true);
            entry.action = addEntry(parent, separator);
        } else {
            auto *action = new QAction(text, parent);
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, action,
                             [window, id] { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
            if (item.flags & kChecked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            entry.action = addEntry(parent, action);
            menu.commands.emplace(id, entry);
        }
        entry.action->setEnabled(entry.flags == 0);
        if (onBar) menu.bar.push_back(entry);
    }
}

Entry *findEntry(Menu &menu, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) return item < menu.bar.size() ? &menu.bar[item] : nullptr;
    auto it = menu.commands.find(item);
    return it == menu.commands.end() ? nullptr : &it->second;
}

// F10 in the bar's keyboard mode leaves it, as on Windows, where Qt's bar
// would keep it: the bar takes what Esc does there (no pop-up is open while
// the bar has the focus). The key's release then reaches the window, which
// finds no F10 press of its own and stays out of the menu.
class MenuBarKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *bar = qobject_cast<QMenuBar *>(watched);
        if (!bar || event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F10 || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ||
            !bar->hasFocus())
            return false;
        if (!key->isAutoRepeat()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
        }
        return true;
    }
};

}  // namespace

HMENU createMenuBar(HWND window, LPCSTR menuName, QMenuBar *bar) {
    auto items = loadMenuTemplate(menuName);
    if (!items) return nullptr;
    auto menu = std::make_unique<Menu>();
    menu->window = window;
    addItems(*menu, window, bar, *items, true);
    auto *style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    bar->installEventFilter(new MenuBarKeys(bar));
    Menus &m = menus();
    const uintptr_t handle = m.next;
    m.next += 4;
    m.menus.emplace(handle, std::move(menu));
    return reinterpret_cast<HMENU>(handle);
}

void destroyMenu(HMENU menu) { menus().menus.erase(reinterpret_cast<uintptr_t>(menu)); }

void enterMenuKeyboardMode(HWND window) {
    Window *w = findWindow(window);
    if (!w || !w->menuBar || !w->frame) return;
    // What Qt's bar takes for a lone Alt, at the bar's window: the press's
    // shortcut override, then the release. (Qt reports a modifier key's own
    // modifier as held: the press reads as Alt with Alt.)
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(w->frame, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(w->frame, &release);
}

MenuCommand menuCommand(HWND window, UINT id) {
    Window *w = findWindow(window);
    Menu *menu = w ? findMenu(w->menu) : nullptr;
    Entry *entry = menu ? findEntry(*menu, id, MF_BYCOMMAND) : nullptr;
    if (!entry || !entry->action) return {};
    return MenuCommand{entry->action, entry->text, entry->parent};
}

}  // namespace winapi

using namespace winapi;

/* The window's menu bar; NULL when it has none. */
HMENU WINAPI GetMenu(HWND window) {
    Window *w = findWindow(window);
    return w ? w->menu : nullptr;
}

/* Enables or greys an item by command id (MF_BYCOMMAND) or a pop-up of the
 * bar by position (MF_BYPOSITION); greyed items cannot be chosen. Returns the
 * previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when there is no such item. */
BOOL WINAPI EnableMenuItem(HMENU handle, UINT item, UINT flags) {
    Menu *menu = findMenu(handle);
    Entry *entry = menu ? findEntry(*menu, item, flags) : nullptr;
    if (!entry || !entry->action) return -1;
    const UINT previous = entry->flags;
    entry->flags = flags & kStateMask;
    entry->action->setEnabled(entry->flags == 0);
    // The bar keeps a copy of its own entries; keep both in step.
    for (Entry &same : menu->bar)
        if (same.action == entry->action) same.flags = entry->flags;
    for (auto &command : menu->commands)
        if (command.second.action == entry->action) command.second.flags = entry->flags;
    return BOOL(previous);
}
