// The menu bar of a window, built from its class's menu resource in the
// user's language; choosing an item sends WM_COMMAND with its id.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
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

}  // namespace

HMENU createMenuBar(HWND window, LPCSTR menuName, QMenuBar *bar) {
    auto items = loadMenuTemplate(menuName);
    if (!items) return nullptr;
    auto menu = std::make_unique<Menu>();
    menu->window = window;
    addItems(*menu, window, bar, *items, true);
    Menus &m = menus();
    const uintptr_t handle = m.next;
    m.next += 4;
    m.menus.emplace(handle, std::move(menu));
    return reinterpret_cast<HMENU>(handle);
}

void destroyMenu(HMENU menu) { menus().menus.erase(reinterpret_cast<uintptr_t>(menu)); }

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
