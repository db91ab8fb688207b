/*
 * Turns the Board into a short text and back, and keeps that text in the registry for the Save and
 * Load commands. Saving clears the modified state only once the write succeeded. Loading asks
 * about unsaved moves first, then hands a text of the right length to installPosition.
 */
#include "store/position.h"

#include <string.h>

#include "model/board.h"
#include "resource.h"
#include "shell/mainwindow.h"

static const char rootKey[] = "Ruvo";
static const char positionKey[] = "Stellung";
static const char positionPath[] = "Ruvo\\Stellung";

// A 2 x 2 block at column 3, row 1 becomes "3122". Values from -176 to 79 survive the trip through
// one character.
void makePositionText(char *text) {
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &p = Board[i];
        text[4 * i + 0] = (char)(p.x + '0');
        text[4 * i + 1] = (char)(p.y + '0');
        text[4 * i + 2] = (char)(p.width + '0');
        text[4 * i + 3] = (char)(p.height + '0');
    }
    text[positionTextLength] = 0;
}

// The signed char cast gives the same value whether plain char is signed or not: byte 0x2F reads
// as -1, byte 0xFF as -49.
void readPositionText(const char *text) {
    for (int i = 0; i < pieceCount; ++i) {
        Piece &p = Board[i];
        p.x = (short)((signed char)text[4 * i + 0] - '0');
        p.y = (short)((signed char)text[4 * i + 1] - '0');
        p.width = (short)((signed char)text[4 * i + 2] - '0');
        p.height = (short)((signed char)text[4 * i + 3] - '0');
    }
}

void saveCommand(HWND window) {
    char text[positionTextLength + 1];
    makePositionText(text);
    if (RegSetValueA(HKEY_CLASSES_ROOT, positionPath, REG_SZ, text, 0) != ERROR_SUCCESS) {
        // Nothing was stored: the position stays modified, so closing still asks.
        showMessage(window, IDS_SAVEFAILED, MB_ICONHAND);
        return;
    }
    setModified(window, 0);
}

void loadCommand(HWND window) {
    if (!askSave(window)) return;

    char text[80] = "";
    HKEY key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, rootKey, &key) == ERROR_SUCCESS) {
        LONG size = sizeof text;
        // A failed query, a stored text too long for the buffer included, empties the text and so
        // fails the length test below.
        if (RegQueryValueA(key, positionKey, text, &size) != ERROR_SUCCESS) text[0] = 0;
        RegCloseKey(key);
    }
    // The buffer may not be terminated after a failed query.
    text[sizeof text - 1] = 0;

    // Anything but exactly 40 characters is no position: start afresh.
    if (strlen(text) != positionTextLength) {
        SendMessageA(window, WM_COMMAND, IDM_START1, 0);
        return;
    }

    installPosition(window, NULL, text);
}
