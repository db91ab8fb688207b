// A screen reader's view of ruvo.exe through Windows' own accessibility, for
// wine_reader.sh: from another process it takes the board's object with
// AccessibleObjectFromWindow and prints its name and its children's, then
// listens to the game's events (SetWinEventHook) while it sends keys to the
// window, and prints what each event names. Each wait ends at the event it
// waits for, or fails after 30 s.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND game;
std::vector<std::pair<DWORD, std::string>> heard;

std::string utf8(BSTR text) {
    char out[300] = "";
    if (text) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
    return out;
}

std::string nameOf(IAccessible *object, VARIANT child) {
    BSTR name = NULL;
    const std::string text = object->get_accName(child, &name) == S_OK ? utf8(name) : "(no name)";
    SysFreeString(name);
    return text;
}

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (window != game || object != OBJID_CLIENT) return;
    IAccessible *from = NULL;
    VARIANT which;
    VariantInit(&which);
    if (AccessibleObjectFromEvent(window, object, child, &from, &which) != S_OK || !from) return;
    heard.push_back({event, nameOf(from, which)});
    from->Release();
}

const char *eventName(DWORD event) {
    switch (event) {
    case EVENT_OBJECT_FOCUS: return "focus";
    case EVENT_OBJECT_SELECTION: return "selected";
    case EVENT_OBJECT_NAMECHANGE: return "renamed";
    default: return "other";
    }
}

// Sends the key and runs the message loop (which delivers the events) until
// the event naming the object comes.
bool expect(UINT key, DWORD event, const char *name) {
    heard.clear();
    PostMessageA(game, WM_KEYDOWN, key, 1);
    const DWORD start = GetTickCount();
    const UINT_PTR timer = SetTimer(NULL, 0, 100, NULL);
    bool found = false;
    MSG msg;
    while (!found && GetTickCount() - start < 30000 && GetMessageA(&msg, NULL, 0, 0) > 0) {
        DispatchMessageA(&msg);
        for (const auto &e : heard) found = found || (e.first == event && e.second == name);
    }
    KillTimer(NULL, timer);
    std::printf("%s %s: %s\n", eventName(event), name, found ? "heard" : "not heard");
    if (!found)
        for (const auto &e : heard) std::printf("  heard %s %s\n", eventName(e.first), e.second.c_str());
    return found;
}

}  // namespace

int main() {
    CoInitialize(NULL);
    const DWORD start = GetTickCount();
    while (!(game = FindWindowA("Ruvo", NULL)) && GetTickCount() - start < 30000) Sleep(50);
    if (!game) {
        std::printf("no window of the class Ruvo\n");
        return 1;
    }
    IAccessible *board = NULL;
    if (AccessibleObjectFromWindow(game, OBJID_CLIENT, IID_IAccessible, (void **)&board) != S_OK || !board) {
        std::printf("the window gives no accessible object\n");
        return 1;
    }
    LONG count = 0;
    board->get_accChildCount(&count);
    for (LONG id = 0; id <= count; ++id) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        std::printf("child %ld: %s\n", (long)id, nameOf(board, child).c_str());
    }
    board->Release();

    DWORD process = 0;
    GetWindowThreadProcessId(game, &process);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, NULL, onEvent, process, 0,
                                         WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::printf("no event hook\n");
        return 1;
    }
    const bool all = expect(VK_RIGHT, EVENT_OBJECT_FOCUS, "1 by 1 block, column 0, row 0") &&
                     expect(VK_DOWN, EVENT_OBJECT_FOCUS, "free cell, column 0, row 1") &&
                     expect(VK_RIGHT, EVENT_OBJECT_FOCUS, "1 by 1 block, column 1, row 1") &&
                     expect(VK_RETURN, EVENT_OBJECT_SELECTION, "1 by 1 block, column 1, row 1") &&
                     expect(VK_LEFT, EVENT_OBJECT_NAMECHANGE, "1 by 1 block, column 0, row 1");
    UnhookWinEvent(hook);
    CoUninitialize();
    return all ? 0 : 1;
}
