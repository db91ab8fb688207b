/* Waits for a top-level window with the given title that shows a button
 * (or check box) with the given text, enabled, prints the text of each control it shows, one a line,
 * in UTF-8, then presses that button (unless told --no-press, for a caller
 * that presses it by the keyboard) and ends with code 0; code 1 when no
 * such window appears within the given number of seconds. For the checks
 * under Wine that read an installer's page, which is made of ordinary
 * controls:
 *
 *     window_texts TITLE BUTTON SECONDS [--no-press]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static const wchar_t *wantedButton;
static HWND button;

static void printUtf8(const wchar_t *text) {
    char out[4096];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
    if (length > 0) printf("%s\n", out);
}

/* The window's text without the ampersand that marks a mnemonic. */
static void visibleText(HWND window, wchar_t *text, int size) {
    wchar_t raw[1024];
    int from = 0, to = 0;
    GetWindowTextW(window, raw, 1024);
    for (; raw[from] && to < size - 1; ++from)
        if (raw[from] != L'&' || raw[from + 1] == L'&') text[to++] = raw[from];
    text[to] = 0;
}

static BOOL CALLBACK findButton(HWND control, LPARAM unused) {
    wchar_t text[1024];
    (void)unused;
    visibleText(control, text, 1024);
    if (IsWindowVisible(control) && IsWindowEnabled(control) && wcscmp(text, wantedButton) == 0) button = control;
    return TRUE;
}

static BOOL CALLBACK printControl(HWND control, LPARAM unused) {
    wchar_t text[1024];
    (void)unused;
    visibleText(control, text, 1024);
    if (IsWindowVisible(control) && text[0]) printUtf8(text);
    return TRUE;
}

int wmain(int argc, wchar_t **argv) {
    DWORD deadline;
    int press = 1;
    if (argc == 5 && wcscmp(argv[4], L"--no-press") == 0) {
        press = 0;
        --argc;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: window_texts TITLE BUTTON SECONDS [--no-press]\n");
        return 2;
    }
    wantedButton = argv[2];
    deadline = GetTickCount() + 1000u * (DWORD)_wtoi(argv[3]);
    for (;;) {
        HWND window = FindWindowW(NULL, argv[1]);
        if (window && IsWindowVisible(window)) {
            button = NULL;
            EnumChildWindows(window, findButton, 0);
            if (button) {
                EnumChildWindows(window, printControl, 0);
                fflush(stdout);
                if (press) PostMessageW(button, BM_CLICK, 0, 0);
                return 0;
            }
        }
        if ((LONG)(GetTickCount() - deadline) >= 0) return 1;
        /* Another process's window: no message tells this one it appeared. */
        Sleep(100);
    }
}
