// The board for screen readers: the names of the blocks and free cells in
// both languages, their places, the cursor as the focus and the held block as
// the selection, and the events that tell a reader what changed.
#include <oleacc.h>

#include <QString>

#include "game.h"
#include "shell/access.h"
#include "shell/keyboard.h"

namespace {

using winapi::testing::WinEvent;
using winapi::testing::winEvents;

// The names are in child order: entry i belongs to child i + 1, because child 0 is the board
// itself. The blocks come first, in the order of Board, then the free cells by row. Block 6, the
// key piece, is thus child 7, and the free cell at column 0, row 1 is entry 10 and child 11.
const std::vector<std::string> start1English = {
    "1 by 1 block, column 0, row 0",
    "1 by 1 block, column 1, row 1",
    "1 by 1 block, column 1, row 2",
    "2 by 1 block, columns 1 to 2, row 0",
    "2 by 1 block, columns 3 to 4, row 0",
    "1 by 2 block, column 2, rows 1 to 2",
    "2 by 2 block, the key piece, columns 3 to 4, rows 1 to 2",
    "1 by 1 block, column 0, row 3",
    "2 by 1 block, columns 1 to 2, row 3",
    "2 by 1 block, columns 3 to 4, row 3",
    "free cell, column 0, row 1",
    "free cell, column 0, row 2",
};
const std::vector<std::string> start1German = {
    "1 mal 1 Klotz, Spalte 0, Reihe 0",
    "1 mal 1 Klotz, Spalte 1, Reihe 1",
    "1 mal 1 Klotz, Spalte 1, Reihe 2",
    "2 mal 1 Klotz, Spalten 1 bis 2, Reihe 0",
    "2 mal 1 Klotz, Spalten 3 bis 4, Reihe 0",
    "1 mal 2 Klotz, Spalte 2, Reihen 1 bis 2",
    "2 mal 2 Klotz, der große Klotz, Spalten 3 bis 4, Reihen 1 bis 2",
    "1 mal 1 Klotz, Spalte 0, Reihe 3",
    "2 mal 1 Klotz, Spalten 1 bis 2, Reihe 3",
    "2 mal 1 Klotz, Spalten 3 bis 4, Reihe 3",
    "freies Feld, Spalte 0, Reihe 1",
    "freies Feld, Spalte 0, Reihe 2",
};

VARIANT child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Plays the screen reader's part. Nothing is told until board() has asked for the object, so a
// test that expects events must call it, or a helper that does, before the action. told() empties
// the record as it reads it, so a call made only to drop earlier events is deliberate.
class Access : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        open();
        winapi::testing::recordWinEvents(true);
    }
    void TearDown() override {
        winapi::testing::recordWinEvents(false);
        // Null in a test that never asked for the board; otherwise the one reference board() took
        // is given back here.
        if (object) object->Release();
        Game::TearDown();
    }

    // What a reader gets for the client area.
    IAccessible *board() {
        // One object serves the whole test, so WM_GETOBJECT is sent once and TearDown has a single
        // reference to release.
        if (object) return object;
        const LRESULT answer = SendMessageA(window, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
        void *got = nullptr;
        // A positive answer stands for the object, and ObjectFromLresult turns it into an
        // interface pointer; 0 would mean that the window offers none.
        EXPECT_GT(answer, 0);
        EXPECT_EQ(ObjectFromLresult(answer, IID_IAccessible, 0, &got), S_OK);
        object = static_cast<IAccessible *>(got);
        return object;
    }
    std::string name(LONG id) {
        BSTR text = nullptr;
        EXPECT_EQ(board()->get_accName(child(id), &text), S_OK);
        // The text is UTF-16 and becomes UTF-8 to compare with the literals above; the BSTR
        // belongs to the caller and is freed once copied.
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), SysStringLen(text));
        SysFreeString(text);
        return name.toStdString();
    }
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (LONG id = 1; id <= boardChildren; ++id) all.push_back(name(id));
        return all;
    }
    LONG focus() {
        VARIANT v;
        EXPECT_EQ(board()->get_accFocus(&v), S_OK);
        return v.lVal;
    }
    LONG state(LONG id) {
        VARIANT v;
        EXPECT_EQ(board()->get_accState(child(id), &v), S_OK);
        return v.lVal;
    }
    RECT place(LONG id) {
        LONG left, top, width, height;
        EXPECT_EQ(board()->accLocation(&left, &top, &width, &height, child(id)), S_OK);
        return RECT{left, top, left + width, top + height};
    }
    // The events told since the last look, as "EVENT child" lines.
    std::vector<std::string> told() {
        static const std::pair<DWORD, const char *> kinds[] = {
            {EVENT_OBJECT_FOCUS, "focus"},          {EVENT_OBJECT_NAMECHANGE, "name"},
            {EVENT_OBJECT_LOCATIONCHANGE, "place"}, {EVENT_OBJECT_STATECHANGE, "state"},
            {EVENT_OBJECT_SELECTION, "selected"},   {EVENT_OBJECT_SELECTIONREMOVE, "unselected"},
        };
        std::vector<std::string> lines;
        for (const WinEvent &e : winEvents()) {
            // An event outside the table stays in the result as "other", so a comparison with the
            // expected lines fails instead of missing it.
            std::string kind = "other";
            for (const auto &k : kinds)
                if (k.first == e.event) kind = k.second;
            EXPECT_EQ(e.window, window);
            EXPECT_EQ(e.object, OBJID_CLIENT);
            lines.push_back(kind + " " + std::to_string(e.child));
        }
        winapi::testing::clearWinEvents();
        return lines;
    }
    void finishPlayback() {
        for (int t = 0; t < 10000 && demoState.running; ++t) tick();
        ASSERT_FALSE(demoState.running);
    }
    void drag(int fromCol, int fromRow, int dx, int dy) {
        // The middle of the cell at the opening size, where the board starts at (26, 31) and cells
        // are 48 pixels: column 1, row 2 gives (98, 151). One cell left then passes x = 86, 74, 62
        // and 50. After a resize these numbers no longer fit.
        const int x = 26 + 48 * fromCol + 24, y = 31 + 48 * fromRow + 24;
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        for (int step = 1; step <= 4; ++step)
            SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(x + dx * 48 * step / 4, y + dy * 48 * step / 4));
        SendMessageA(window, WM_LBUTTONUP, 0, at(x + dx * 48, y + dy * 48));
    }

    IAccessible *object = nullptr;
};

TEST_F(Access, NamesOfStart1InEitherLanguage) {
    const struct {
        const char *locale;
        const char *board;
        const std::vector<std::string> &children;
    } languages[] = {{"C.UTF-8", "Board", start1English}, {"de_DE.UTF-8", "Spielfeld", start1German}};
    const QByteArray saved = qgetenv("LC_ALL");
    for (const auto &language : languages) {
        // The same object answers in both rounds, so the language has to be looked up at each
        // call, not when the object is made.
        qputenv("LC_ALL", language.locale);
        EXPECT_EQ(name(CHILDID_SELF), language.board) << language.locale;
        EXPECT_EQ(names(), language.children) << language.locale;
    }
    qputenv("LC_ALL", saved);
    LONG count = 0;
    EXPECT_EQ(board()->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, boardChildren);
    BSTR none = nullptr;
    EXPECT_EQ(board()->get_accName(child(boardChildren + 1), &none), E_INVALIDARG);
}

TEST_F(Access, ChildrenLieWhereTheyAreDrawn) {
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    for (LONG id = 1; id <= boardChildren; ++id) {
        RECT drawn = id <= pieceCount ? blockRect(Board[id - 1]) : RECT{};
        // A free cell has no entry in Board, so a 1 by 1 piece is made up for it: child 11 gives
        // row 1, child 12 row 2.
        if (id > pieceCount) {
            // Start 1's free cells: column 0, rows 1 and 2.
            const Piece cell = {0, short(id - firstFreeCellChild + 1), 1, 1, Free, 0};
            drawn = blockRect(cell);
        }
        const RECT r = place(id);
        EXPECT_EQ(r.left - corner.x, drawn.left) << id;
        EXPECT_EQ(r.top - corner.y, drawn.top) << id;
        EXPECT_EQ(r.right - r.left, drawn.right - drawn.left) << id;
        EXPECT_EQ(r.bottom - r.top, drawn.bottom - drawn.top) << id;
        VARIANT hit, role;
        EXPECT_EQ(board()->accHitTest((r.left + r.right) / 2, (r.top + r.bottom) / 2, &hit), S_OK);
        EXPECT_EQ(hit.lVal, id);
        EXPECT_EQ(board()->get_accRole(child(id), &role), S_OK);
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_LISTITEM);
    }
    // The client area beside the board is the board's object itself.
    VARIANT hit;
    // Two pixels in from the corner is left of and above the board, which starts at (26, 31).
    EXPECT_EQ(board()->accHitTest(corner.x + 2, corner.y + 2, &hit), S_OK);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);
    const RECT whole = place(CHILDID_SELF);
    EXPECT_EQ(whole.right - whole.left, clientWidth);
    EXPECT_EQ(whole.bottom - whole.top, clientHeight);
}

TEST_F(Access, CursorIsTheFocusAndTheHeldBlockTheSelection) {
    // This call also asks for the object, so the events of the keys below are told.
    EXPECT_EQ(focus(), CHILDID_SELF);
    key(Qt::Key_Right);  // shows the cursor on (0, 0)
    EXPECT_EQ(focus(), 1);
    EXPECT_EQ(told(), (std::vector<std::string>{"focus 1"}));
    key(Qt::Key_Down);
    EXPECT_EQ(told(), (std::vector<std::string>{"focus 11"}));
    key(Qt::Key_Right);
    EXPECT_EQ(told(), (std::vector<std::string>{"focus 2"}));
    EXPECT_EQ(state(2), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSED);
    // Within one block the cursor stays on the same object.
    key(Qt::Key_Right);
    // Right went to (2, 1) and Down goes to (2, 2), both in block 5, so two keys tell a single
    // focus event, for child 6.
    key(Qt::Key_Down);
    EXPECT_EQ(told(), (std::vector<std::string>{"focus 6"}));
    key(Qt::Key_Up);
    EXPECT_EQ(told(), (std::vector<std::string>{}));

    key(Qt::Key_Return);
    EXPECT_EQ(told(), (std::vector<std::string>{"state 6", "selected 6"}));
    EXPECT_TRUE(state(6) & STATE_SYSTEM_SELECTED);
    VARIANT selection;
    EXPECT_EQ(board()->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.lVal, 6);
    key(Qt::Key_Escape);
    EXPECT_EQ(told(), (std::vector<std::string>{"state 6", "unselected 6"}));
    EXPECT_FALSE(state(6) & STATE_SYSTEM_SELECTED);

    // A mouse press hides the cursor: the focus is the board's again.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(2, 2));
    SendMessageA(window, WM_LBUTTONUP, 0, at(2, 2));
    EXPECT_EQ(focus(), CHILDID_SELF);
}

TEST_F(Access, MovesByKeysAndMouseAreToldWhenTheyEnd) {
    board();
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Return);  // block 1 at (1, 1) held
    told();
    // Left moves the held block only step by step; the five ticks must leave it under way with
    // nothing told.
    key(Qt::Key_Left);
    for (int t = 0; t < 5; ++t) tick();
    EXPECT_EQ(told(), (std::vector<std::string>{})) << "told in the middle of the move";
    finishPlayback();
    // Two objects changed: block 1 went to column 0 and the first free cell to column 1. Each gets
    // its name before its place, and child 12 gets nothing, since its cell stayed free.
    EXPECT_EQ(told(), (std::vector<std::string>{"name 2", "place 2", "name 11", "place 11"}));
    std::vector<std::string> expected = start1English;
    expected[1] = "1 by 1 block, column 0, row 1";
    expected[10] = "free cell, column 1, row 1";
    EXPECT_EQ(names(), expected);
    key(Qt::Key_Return);
    told();

    drag(1, 2, -1, 0);  // block 2 into the free cell beside it
    const std::vector<std::string> events = told();
    // Only this one event is looked for, since the press also hides the cursor and may bring
    // others.
    EXPECT_NE(std::find(events.begin(), events.end(), "name 3"), events.end());
    expected[2] = "1 by 1 block, column 0, row 2";
    expected[11] = "free cell, column 1, row 2";
    EXPECT_EQ(names(), expected);
}

TEST_F(Access, PlaybackIsToldOnceWhenItEndsOrStops) {
    board();
    for (const bool stop : {false, true}) {
        // The first round can leave the position modified, and the command would then ask to save
        // it.
        if (modified) winapi::testing::scriptMessageBox(IDNO);
        command(IDM_SOLUTION1);
        told();
        for (int t = 0; t < (stop ? 95 : 10000) && demoState.running; ++t) {
            tick();
            // The tick that ends the playback must leave its events in the record; told() here
            // would empty it before the checks below.
            if (demoState.running) {
                ASSERT_EQ(told(), (std::vector<std::string>{})) << "tick " << t;
            }
        }
        if (stop) key(Qt::Key_Space);
        ASSERT_FALSE(demoState.running);
        std::vector<std::string> events = told();
        std::sort(events.begin(), events.end());
        EXPECT_FALSE(events.empty());
        EXPECT_EQ(std::unique(events.begin(), events.end()), events.end()) << "an object told twice";
        // Room for two events per child, such as a name and a place: 24 for twelve children.
        EXPECT_LE(events.size(), size_t(2 * boardChildren));
    }
}

TEST_F(Access, ResizeMovesEveryChild) {
    board();
    winapi::testing::setClientSize(window, 400, 300);
    const std::vector<std::string> events = told();
    EXPECT_EQ(events.size(), size_t(boardChildren));
    for (const std::string &e : events) EXPECT_EQ(e.rfind("place ", 0), 0u) << e;
}

// The same kinds of action are told in the tests above, but here board() is never called, so the
// test sends no WM_GETOBJECT.
TEST_F(Access, NothingIsToldBeforeAReaderAsks) {
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    drag(1, 1, -1, 0);
    winapi::testing::setClientSize(window, 400, 300);
    EXPECT_TRUE(winEvents().empty());
}

}  // namespace
