/*
 * Presents the board to screen readers as one IAccessible object whose blocks and free cells are
 * numbered children. onGetObject hands that object out and, on the first request, records what the
 * board looks like. The object's methods keep no copy: they work out each answer from the live
 * board, geometry and keyboard cursor. announceBoard is the other direction: it takes a new
 * snapshot, compares it with the last one told, raises a WinEvent for each difference and then
 * keeps the new snapshot. It does nothing until a reader has asked once.
 */
#include "shell/access.h"

#include <oleacc.h>

#include <cstdio>

#include "demo/player.h"
#include "model/board.h"
#include "shell/geometry.h"
#include "shell/keyboard.h"

// What the readers were last told, once one asked for the board.
struct Told {
    // Element 0 is not filled or compared, because child id 0 is CHILDID_SELF, the board itself.
    Piece cells[boardChildren + 1];  // by child id; the cells each child covers
    BoardGeometry geometry;
    int focus;  // the child under the cursor, CHILDID_SELF while it is hidden
    int held;   // the child held by keys, or 0
};
static int asked;
// Set while announceBoard raises events, so that a nested call returns at once.
static int announcing;
static Told told;

// Compares only the primary language, so Austrian and Swiss German count as German too.
static int german() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

// The block or free cell of a child id; 0 when there is none.
static int childCells(int child, Piece *cells) {
    // A block's id is its index in Board plus one, so it stays the same wherever the block moves.
    if (child >= 1 && child <= pieceCount) {
        *cells = Board[child - 1];
        return 1;
    }
    // Free cells are numbered row by row as they lie now, so such an id names a rank, not a place:
    // after a move it may cover another cell. Starting one below firstFreeCellChild lets the first
    // free cell found raise seen to exactly that id.
    int seen = firstFreeCellChild - 1;
    for (short row = 0; row < boardRows; ++row)
        for (short col = 0; col < boardColumns; ++col)
            if (pieceAt(col, row).kind == Free && ++seen == child) {
                *cells = Piece{col, row, 1, 1, Free, 0};
                return 1;
            }
    // Reached when fewer cells are free than the id asks for.
    return 0;
}

// The child whose cells include (col, row): a block, or a free cell.
static int childAt(short col, short row) {
    const Piece &under = pieceAt(col, row);
    // The subtraction needs pieceAt to return a reference to the element of Board itself; the
    // index of a copy would be meaningless.
    if (under.kind == Block) return int(&under - Board) + 1;
    if (under.kind != Free) return CHILDID_SELF;
    // Searches through childCells rather than counting again, so both directions share one
    // numbering.
    for (int child = firstFreeCellChild; child <= boardChildren; ++child) {
        Piece cell;
        if (childCells(child, &cell) && cell.x == col && cell.y == row) return child;
    }
    return CHILDID_SELF;
}

static int focusChild() {
    short col, row;
    const Piece *held;
    if (!keyboardCursor(&col, &row, &held)) return CHILDID_SELF;
    // A held block wins over the cell under the cursor.
    return held ? int(held - Board) + 1 : childAt(col, row);
}

static int heldChild() {
    short col, row;
    const Piece *held;
    // 0 can stand for "none" because block ids begin at 1.
    return keyboardCursor(&col, &row, &held) && held ? int(held - Board) + 1 : 0;
}

// "columns 2 to 3" or "column 0", and the same for rows.
static int span(char *text, int size, const char *one, const char *many, const char *to, int first, int count) {
    if (count == 1) return snprintf(text, size, "%s %d", one, first);
    // The last cell is included: first 1 and count 3 give "1 to 3".
    return snprintf(text, size, "%s %d %s %d", many, first, to, first + count - 1);
}

// The name of a child or of the board (CHILDID_SELF) in the user's language,
// UTF-8: what it is and the cells it covers. 0 for no such child.
static int childName(int child, char *text, int size) {
    const int de = german();
    if (child == CHILDID_SELF) return snprintf(text, size, "%s", de ? "Spielfeld" : "Board") > 0;
    Piece p;
    // An id within range can still fail here, when it stands for a free cell that does not exist
    // at the moment.
    if (size <= 0 || !childCells(child, &p)) return 0;
    char columns[40], rows[40];
    span(columns, sizeof columns, de ? "Spalte" : "column", de ? "Spalten" : "columns", de ? "bis" : "to", p.x,
         p.width);
    span(rows, sizeof rows, de ? "Reihe" : "row", de ? "Reihen" : "rows", de ? "bis" : "to", p.y, p.height);
    if (p.kind == Free) {
        snprintf(text, size, "%s, %s, %s", de ? "freies Feld" : "free cell", columns, rows);
        return 1;
    }
    // The key piece is recognised by its size alone. At column 1, row 0 its full name reads "2 by
    // 2 block, the key piece, columns 1 to 2, rows 0 to 1".
    const char *key = p.width == 2 && p.height == 2 ? (de ? ", der große Klotz" : ", the key piece") : "";
    snprintf(text, size, de ? "%d mal %d Klotz%s, %s, %s" : "%d by %d block%s, %s, %s", p.width, p.height, key,
             columns, rows);
    return 1;
}

static BSTR utf8String(const char *text) {
    // A UTF-8 byte yields at most one UTF-16 unit, so the 120-byte names from get_accName fit. The
    // BSTR returned belongs to the caller.
    WCHAR wide[160];
    if (!MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, sizeof wide / sizeof wide[0])) return NULL;
    return SysAllocString(wide);
}

// Gives 0 for the board, 1 to boardChildren for a child and -1 for anything else. It checks the
// range only; whether a free cell has that id now is for childCells to tell.
static int childOf(const VARIANT &child) {
    if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > boardChildren) return -1;
    return (int)child.lVal;
}

// The children are elements of the board's one object, which lives as long
// as the program: references are counted for the readers' sake only.
class BoardAccessible : public IAccessible {
public:
    HWND window;
    LONG references;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IAccessible)) {
            *object = static_cast<IAccessible *>(this);
            AddRef();
            return S_OK;
        }
        *object = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() { return (ULONG)++references; }
    // Never drops below 1 and deletes nothing, since the object is a static variable.
    ULONG STDMETHODCALLTYPE Release() { return (ULONG)(references > 1 ? --references : 1); }

    // Readers call the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) {
        if (!parent) return E_POINTER;
        *parent = NULL;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) {
        if (!count) return E_POINTER;
        *count = boardChildren;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) {
        if (!object) return E_POINTER;
        *object = NULL;
        // S_FALSE without an object tells the reader that the child is a simple element, to be
        // queried through this object with its id.
        return childOf(child) > 0 ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) {
        if (!name) return E_POINTER;
        *name = NULL;
        char text[120];
        const int id = childOf(child);
        if (id < 0 || !childName(id, text, sizeof text)) return E_INVALIDARG;
        *name = utf8String(text);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) { return nothing(child, value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *text) { return nothing(child, text); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) {
        if (!role) return E_POINTER;
        VariantInit(role);
        const int id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = id == CHILDID_SELF ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) {
        if (!state) return E_POINTER;
        VariantInit(state);
        const int id = childOf(child);
        if (id < 0) return E_INVALIDARG;
        LONG bits = STATE_SYSTEM_FOCUSABLE;
        if (id >= 1 && id <= pieceCount) bits |= STATE_SYSTEM_SELECTABLE;
        // While the cursor is hidden focusChild gives CHILDID_SELF, so the board itself reports
        // the focus.
        if (id == focusChild()) bits |= STATE_SYSTEM_FOCUSED;
        // Without the first test the board would count as selected whenever nothing is held, as
        // heldChild's 0 equals CHILDID_SELF.
        if (id != CHILDID_SELF && id == heldChild()) bits |= STATE_SYSTEM_SELECTED;
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) { return nothing(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, LONG *topic) {
        if (file) *file = NULL;
        if (topic) *topic = 0;
        return childOf(child) < 0 ? E_INVALIDARG : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *keys) { return nothing(child, keys); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) {
        if (!child) return E_POINTER;
        VariantInit(child);
        child->vt = VT_I4;
        child->lVal = focusChild();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) {
        if (!children) return E_POINTER;
        VariantInit(children);
        const int held = heldChild();
        if (!held) return S_FALSE;
        children->vt = VT_I4;
        children->lVal = held;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) { return nothing(child, action); }
    // Blocks are picked up with the keys, not by a reader.
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height, VARIANT child) {
        if (!left || !top || !width || !height) return E_POINTER;
        const int id = childOf(child);
        RECT r;
        Piece cells;
        if (id == CHILDID_SELF)
            GetClientRect(window, &r);
        else if (id > 0 && childCells(id, &cells))
            r = blockRect(cells.kind == Block ? Board[id - 1] : cells);
        else
            return E_INVALIDARG;
        // blockRect and GetClientRect work in client coordinates, while readers expect screen
        // ones; only the corner needs converting, not the size.
        POINT corner = {r.left, r.top};
        ClientToScreen(window, &corner);
        *left = corner.x;
        *top = corner.y;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    // In reading order of the ids: next, previous, first and last child.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) {
        if (!end) return E_POINTER;
        VariantInit(end);
        const int from = childOf(start);
        if (from < 0) return E_INVALIDARG;
        // 0 means there is nowhere to go. Previous from child 1 and next from the last child both
        // end there, as do the spatial directions such as up or left, which are valid but lead to
        // no child; all of them return S_FALSE.
        int to = 0;
        if (from == CHILDID_SELF && direction == NAVDIR_FIRSTCHILD) to = 1;
        else if (from == CHILDID_SELF && direction == NAVDIR_LASTCHILD) to = boardChildren;
        else if (from > 0 && direction == NAVDIR_NEXT) to = from < boardChildren ? from + 1 : 0;
        else if (from > 0 && direction == NAVDIR_PREVIOUS) to = from - 1;
        else if (direction < NAVDIR_UP || direction > NAVDIR_LASTCHILD) return E_INVALIDARG;
        if (!to) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = to;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT *child) {
        if (!child) return E_POINTER;
        VariantInit(child);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        RECT client;
        GetClientRect(window, &client);
        const LONG cx = x - origin.x, cy = y - origin.y;
        if (cx < 0 || cy < 0 || cx >= client.right || cy >= client.bottom) return S_FALSE;
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        const BoardGeometry &g = boardGeometry;
        // Keeps the division below from a zero cell size, and points left of or above the grid out
        // of column or row 0: with originX 10 and cells 40 wide, cx 5 would give -5 / 40, which
        // truncates to 0.
        if (g.cellWidth <= 0 || g.cellHeight <= 0 || cx < g.originX || cy < g.originY) return S_OK;
        const int col = (cx - g.originX) / g.cellWidth, row = (cy - g.originY) / g.cellHeight;
        // A point in the client area but beyond the last column or row stays with the board.
        if (col < boardColumns && row < boardRows) child->lVal = childAt((short)col, (short)row);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) { return DISP_E_MEMBERNOTFOUND; }

private:
    // A text the board does not have.
    static HRESULT nothing(const VARIANT &child, BSTR *text) {
        if (!text) return E_POINTER;
        *text = NULL;
        return childOf(child) < 0 ? E_INVALIDARG : S_FALSE;
    }
};

static BoardAccessible board;

// Must write every child's element, since announceBoard passes an uninitialised Told. An id
// without a cell gets a blank Piece, so a free cell that appears or vanishes shows up as a change.
static void remember(Told &now) {
    for (int child = 1; child <= boardChildren; ++child)
        if (!childCells(child, &now.cells[child])) now.cells[child] = Piece{};
    now.geometry = boardGeometry;
    now.focus = focusChild();
    now.held = heldChild();
}

static int sameCells(const Piece &a, const Piece &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

static int sameGeometry(const BoardGeometry &a, const BoardGeometry &b) {
    return a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight && a.originX == b.originX &&
           a.originY == b.originY && a.gapX == b.gapX && a.gapY == b.gapY;
}

LRESULT onGetObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // On 64-bit Windows the object id may come sign-extended or not.
    if ((DWORD)lParam != (DWORD)OBJID_CLIENT) return DefWindowProcA(window, message, wParam, lParam);
    // Needed by accLocation and accHitTest to convert between client and screen coordinates.
    board.window = window;
    if (!asked) {
        // Handing the object over goes through COM, on this thread.
        CoInitialize(NULL);
        asked = 1;
        // Gives announceBoard a starting point, so it does not report the whole board as changed.
        // Later requests leave told alone; overwriting it would lose changes not yet announced.
        remember(told);
    }
    return LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible *>(&board));
}

void announceBoard(HWND window) {
    // During a playback told stays as it was, so the first call afterwards reports the net
    // difference in one go.
    if (!asked || announcing || demoState.running) return;
    Told now;
    remember(now);
    // A reader's questions in between may bring more messages here.
    announcing = 1;
    const int moved = !sameGeometry(now.geometry, told.geometry);
    for (int child = 1; child <= boardChildren; ++child) {
        // A name is built from the cells covered, so new cells mean a new name and a new location.
        // New geometry, as after resizing, changes locations only.
        const int renamed = !sameCells(now.cells[child], told.cells[child]);
        if (renamed) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, child);
        if (renamed || moved) NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CLIENT, child);
    }
    // When the hold passes from child 3 to child 5, the events for 3 being let go come before
    // those for 5 being taken.
    if (now.held != told.held) {
        if (told.held) {
            NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, told.held);
            NotifyWinEvent(EVENT_OBJECT_SELECTIONREMOVE, window, OBJID_CLIENT, told.held);
        }
        if (now.held) {
            NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, now.held);
            NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, now.held);
        }
    }
    // Hiding the cursor raises no event, but told still records it, so showing the cursor again on
    // the same child is announced.
    if (now.focus != told.focus && now.focus != CHILDID_SELF)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, now.focus);
    // Stores the snapshot taken before the events, not the present board; whatever changed while
    // they were raised is then found by the next call.
    told = now;
    announcing = 0;
}

// Returns to the state before any reader asked: announcements stop, and the next request takes a
// fresh snapshot.
void resetAccess() {
    asked = 0;
    announcing = 0;
    told = Told{};
}
