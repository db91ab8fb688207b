// libFuzzer target: the game's main window, offscreen, driven by arbitrary
// input. The first 40 bytes are stored as the saved position and the window
// starts as the game starts it, which loads that position: one window serves
// every input while it stays open, brought back to the state and size of a
// freshly opened one; a new one is created only after an input closed it.
// The rest is a sequence of events sent into the window procedure: presses,
// moves with and without the button, releases, timer ticks, key presses,
// resizes and the commands of the menus, each event with the answers to the
// message boxes and dialogs it may bring up. Nothing may crash, hang or upset
// a sanitizer.
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "demo/player.h"
#include "model/board.h"
#include "model/solver.h"
#include "resource.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// Reads the input front to back; past its end every byte reads as 0.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    unsigned word() {
        unsigned low = byte();
        return low | unsigned(byte()) << 8;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

const int positionBytes = 40;
const int maxClientWidth = 1200;
const int maxClientHeight = 1000;
const int smallClientWidth = 320;
const int smallClientHeight = 280;

// Painting costs up to 200 ns a pixel with AddressSanitizer, so every input
// gets a budget of repainted pixels: once it is spent the input ends, and a
// long but finite input is never taken for a hang. It is enough to play a whole
// recorded solution at the game's first size. Inputs whose length is not a
// multiple of 64 get a quarter of it.
const double paintBudget = 12e6;
double budget = paintBudget;

int clientWidth = 0;
int clientHeight = 0;
double painted = 0;

// Adds what the window invalidated since the last call to the pixels painted.
bool withinBudget(HWND window) {
    for (const RECT &r : winapi::testing::invalidatedRects(window)) {
        int width = std::min<int>(r.right, clientWidth) - std::max<int>(r.left, 0);
        int height = std::min<int>(r.bottom, clientHeight) - std::max<int>(r.top, 0);
        if (width > 0 && height > 0) painted += double(width) * height;
    }
    winapi::testing::clearInvalidatedRects(window);
    return painted <= budget;
}

// A coordinate over the client area, reaching a little beyond its edges.
int coordinate(Input &in, int extent) { return int(in.word() % unsigned(extent + 64)) - 32; }

LPARAM point(Input &in) {
    int x = coordinate(in, clientWidth);
    int y = coordinate(in, clientHeight);
    return MAKELPARAM(x, y);
}

// The answers to whatever boxes the next event brings up: two bits each.
void scriptAnswers(Input &in) {
    static const int answers[4] = {IDYES, IDNO, IDCANCEL, IDOK};
    uint8_t bits = in.byte();
    for (int i = 0; i < 4; ++i) winapi::testing::scriptMessageBox(answers[(bits >> (2 * i)) & 3]);
}

// How the About box is closed: every way ends it, some first try what it ignores.
void scriptAbout(Input &in) {
    switch (in.byte() % 4) {
    case 0:
        winapi::testing::scriptDialog([](HWND dialog) { winapi::testing::clickButton(dialog, IDOK); });
        break;
    case 1:
        winapi::testing::scriptDialog([](HWND dialog) { winapi::testing::pressKey(dialog, VK_RETURN); });
        break;
    case 2:
        winapi::testing::scriptDialog([](HWND dialog) {
            winapi::testing::pressKey(dialog, VK_ESCAPE);
            winapi::testing::clickButton(dialog, IDOK);
        });
        break;
    default:
        winapi::testing::scriptDialog([](HWND dialog) {
            winapi::testing::closeWindow(dialog);
            winapi::testing::pressKey(dialog, VK_RETURN);
        });
        break;
    }
}

// A client extent from a word: most stay within about the size the game
// opens with, where every repaint is cheap; one word in eight may reach the
// largest size. A word under the largest extent always gives itself.
int extent(unsigned word, int small, int largest) {
    const unsigned value = word % unsigned(largest + 1);
    if (value <= unsigned(small) || word / unsigned(largest + 1) % 8 == 0) return int(value);
    return int(value % unsigned(small + 1));
}

void resize(HWND window, Input &in) {
    clientWidth = extent(in.word(), smallClientWidth, maxClientWidth);
    clientHeight = extent(in.word(), smallClientHeight, maxClientHeight);
    winapi::testing::setClientSize(window, clientWidth, clientHeight);
}

// One event; false once the window is gone or the budget spent.
bool sendEvent(HWND window, Input &in) {
    static const UINT commands[] = {IDM_START1, IDM_START2, IDM_SOLUTION1, IDM_SOLUTION2,
                                    IDM_LOAD,   IDM_SAVE,   IDM_ABOUT};
    const uint8_t kind = in.byte();
    scriptAnswers(in);
    switch (kind % 12) {
    case 0:
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point(in));
        break;
    case 1:
    case 2:  // moves are the common event of a drag
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, point(in));
        break;
    case 3:
        SendMessageA(window, WM_MOUSEMOVE, 0, point(in));
        break;
    case 4:
        SendMessageA(window, WM_LBUTTONUP, 0, point(in));
        break;
    case 5:  // a run of ticks, long enough to play several moves
        for (int n = 1 + in.byte() * 2; n > 0 && winapi::testing::windowExists(window) && withinBudget(window); --n)
            SendMessageA(window, WM_TIMER, 1, 0);
        break;
    case 6:  // every other one a repeat of a key held down
        SendMessageA(window, WM_KEYDOWN, in.byte(), kind / 12 % 2 ? LPARAM(1) << 30 : 0);
        break;
    case 7:
        resize(window, in);
        break;
    case 8:
    case 9: {
        UINT command = commands[in.byte() % (sizeof commands / sizeof commands[0])];
        if (command == IDM_ABOUT) scriptAbout(in);
        SendMessageA(window, WM_COMMAND, command, 0);
        break;
    }
    case 10:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    default:  // what Qt has queued: repaints, resizes
        winapi::testing::processEvents();
        break;
    }
    if (winapi::testing::windowExists(window)) UpdateWindow(window);
    // Answers the event did not use belong to no later event.
    winapi::testing::clearScript();
    return winapi::testing::windowExists(window) && withinBudget(window);
}

std::string configFolder;

void removeConfigFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(configFolder, ignored);
}

// The window of the previous input, and the client size the game opens with.
HWND reusedWindow = nullptr;
int startWidth = 0;
int startHeight = 0;

// The window as the game has it right after opening, the saved position loaded.
HWND startWindow() {
    winapi::testing::clearScript();
    resetProgram();
    if (reusedWindow && winapi::testing::windowExists(reusedWindow)) {
        // What a new window would do: its size (WM_SIZE comes only with a
        // change, so it is sent here), then WM_CREATE's part that an open
        // window has not yet done: Save greyed, the position loaded.
        winapi::testing::resetKeepingWindows();
        winapi::testing::setClientSize(reusedWindow, startWidth, startHeight);
        SendMessageA(reusedWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(startWidth, startHeight));
        setModified(reusedWindow, 0);
        SendMessageA(reusedWindow, WM_COMMAND, IDM_LOAD, 0);
    } else {
        winapi::testing::reset();
        reusedWindow = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        if (!reusedWindow) abort();
        RECT client;
        GetClientRect(reusedWindow, &client);
        startWidth = client.right;
        startHeight = client.bottom;
    }
    UpdateWindow(reusedWindow);
    winapi::testing::clearInvalidatedRects(reusedWindow);
    clientWidth = startWidth;
    clientHeight = startHeight;
    return reusedWindow;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
    // A registry of our own, in memory where there is a tmpfs: every input
    // saves at least once, and a disk's fsync would set the pace.
    char folder[] = "/dev/shm/ruvo-fuzz-XXXXXX";
    char fallback[] = "/tmp/ruvo-fuzz-XXXXXX";
    const char *config = mkdtemp(folder);
    if (!config) config = mkdtemp(fallback);
    if (!config) abort();
    setenv("XDG_CONFIG_HOME", config, 1);
    configFolder = config;
    atexit(removeConfigFolder);
    winapi::testing::init(*argc, *argv);
    // The paint budget is counted from the rectangles invalidated.
    winapi::testing::recordInvalidatedRects(true);
    // Boxes are answered from the input; one the input did not answer takes
    // its dismiss button, and an answer the box has no button for is taken
    // as given. Either way no box waits for a user.
    winapi::testing::onUnexpectedBox([](const std::string &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    painted = 0;
    // H and L search from whatever position the input made. The search's own
    // bounds cost seconds in this build, and the fuzzer soon learns to press
    // H: most inputs search a 64th of them (4,096 positions: a way is found
    // from positions near the exit, the bound is reached from the others),
    // inputs whose length is a multiple of 8 an eighth (32,768, more than any
    // position reached by play needs) and those whose length is a multiple of
    // 64 the whole. The window's fresh start puts the whole back first, so
    // what an input does never depends on the input before it.
    const bool whole = size % 64 == 0;
    budget = whole ? paintBudget : paintBudget / 4;
    char text[positionBytes + 1] = {};
    for (int i = 0; i < positionBytes; ++i) text[i] = char(in.byte());
    // Written only when the registry holds another position: the state the
    // input starts from is the same either way, and most inputs start from
    // the position of the one before.
    char stored[positionBytes + 1] = {};
    LONG storedSize = sizeof stored;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", stored, &storedSize) != ERROR_SUCCESS ||
        strcmp(stored, text) != 0)
        RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, text, 0);

    HWND window = startWindow();
    if (size % 8 != 0)
        setSolverBounds(1 << 12, 50000000 / 64);
    else if (!whole)
        setSolverBounds(1 << 15, 50000000 / 8);
    while (!in.done() && sendEvent(window, in)) {
    }
    winapi::testing::clearScript();
    return 0;
}
