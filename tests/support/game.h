// A fixture for tests of the program: the main window created as the game
// creates it, with a private registry, offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/player.h"
#include "model/board.h"
#include "resource.h"
#include "scratch.h"
#include "shell/geometry.h"
#include "shell/mainwindow.h"
#include "src/windowing.h"
#include "testing.h"

inline std::string gridOf() {
    std::string out;
    for (short row = 0; row < boardRows; ++row) {
        for (short col = 0; col < boardColumns; ++col) {
            const Piece &p = pieceAt(col, row);
            out += p.kind == Block ? char('0' + (&p - Board)) : '.';
        }
        out += row + 1 < boardRows ? "|" : "";
    }
    return out;
}

inline bool boardEquals(const Piece (&setup)[pieceCount]) {
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &a = Board[i], &b = setup[i];
        if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) return false;
    }
    return true;
}

inline LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// setup1 with the key piece one cell from the exit, blocks 1, 2 and 5 moved
// aside: 03344 | .6651 | .6652 | 78899.
const char nearlySolved[] = "0011411142111021302131121122031113213321";

class Game : public ::testing::Test {
protected:
    // The client size that gives cells of 48 pixels at origin (26, 31).
    static constexpr int clientWidth = 292;
    static constexpr int clientHeight = 254;

    void SetUp() override { resetProgram(); }

    void TearDown() override {
        if (window) {
            winapi::testing::clearScript();
            DestroyWindow(window);
        }
    }

    // Creates the window; the registry may be prepared before.
    void open(bool resize = true) {
        window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        ASSERT_NE(window, nullptr);
        if (resize) {
            winapi::testing::setClientSize(window, clientWidth, clientHeight);
            UpdateWindow(window);
        }
        winapi::testing::processEvents();
    }

    // Opens the window afresh, as a new run of the game, with the text stored.
    void openWith(const char *text) {
        DestroyWindow(window);
        resetProgram();
        store(text);
        open();
    }

    void command(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }

    // A key pressed and released on the client area, as Qt delivers it; a
    // repeat is a press of a key already down (held), without its release.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *client = winapi::findWindow(window)->client;
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(client, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
        QCoreApplication::sendEvent(client, &release);
    }
    void repeatKey(int qtKey) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(winapi::findWindow(window)->client, &press);
    }
    void tick() { SendMessageA(window, WM_TIMER, 1, 0); }
    void ticks(int count) {
        for (int t = 0; t < count; ++t) tick();
    }

    bool saveGrayed() { return winapi::testing::menuItem(window, IDM_SAVE).grayed; }

    // The text stored in the registry, or "" when there is none.
    static std::string storedText() {
        HKEY key;
        if (RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key) != ERROR_SUCCESS) return "";
        char text[200] = "";
        LONG size = sizeof text;
        LONG result = RegQueryValueA(key, "Stellung", text, &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? text : "";
    }
    static void store(const std::string &text) {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, text.c_str(), 0), ERROR_SUCCESS);
    }

    ScratchConfig config;
    HWND window = nullptr;
};
