// The frame's commands, the save question, start-up and shutdown.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "game.h"
#include "store/position.h"

namespace {

using winapi::testing::scriptMessageBox;
using winapi::testing::shownMessageBoxes;

const char askSaveText[] = "Do you want to save the current placement?";

// Opening the game is left to each test, so that a test can first change the surroundings, such as
// taking the mouse away. Answers for message boxes are queued with scriptMessageBox before the
// command that brings the box up.
class Commands : public Game {
protected:
    // Moves block 1 one cell left, as a drag would: modified becomes 1.
    void makeAMove() {
        // 30 pixels left is past half of a 48 pixel cell, so block 1 jumps from column 1 to column
        // 0 and is left drawn 18 pixels to the right; the second call, with offset 0, settles it
        // in its cell. The cell to its left must be free, as it is in the first start position.
        Board[1].dragBy(window, -30, 0);
        Board[1].dragBy(window, 0, 0);
        ASSERT_EQ(modified, 1);
        ASSERT_FALSE(saveGrayed());
    }
    std::string text() {
        char buffer[positionTextLength + 1];
        makePositionText(buffer);
        return buffer;
    }
};

TEST_F(Commands, FirstStartAsksNothingAndGreysSave) {
    open();
    EXPECT_TRUE(shownMessageBoxes().empty());
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(saveGrayed());
    EXPECT_EQ(solved, 0);
}

TEST_F(Commands, WithoutAModificationNothingAsks) {
    open();
    for (UINT id : {IDM_START2, IDM_START1, IDM_LOAD, IDM_SAVE, IDM_START2}) command(id);
    EXPECT_TRUE(shownMessageBoxes().empty());
    EXPECT_TRUE(boardEquals(setup2));
}

TEST_F(Commands, Start2AnsweredCancelNoYes) {
    open();
    makeAMove();
    const std::string moved = text();

    scriptMessageBox(IDCANCEL);
    command(IDM_START2);
    ASSERT_EQ(shownMessageBoxes().size(), 1u);
    EXPECT_EQ(shownMessageBoxes()[0].text, askSaveText);
    EXPECT_EQ(shownMessageBoxes()[0].caption, "Ruvo");
    EXPECT_EQ(shownMessageBoxes()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(text(), moved) << "Cancel leaves the position";
    EXPECT_EQ(modified, 1);

    scriptMessageBox(IDNO);
    command(IDM_START2);
    EXPECT_TRUE(boardEquals(setup2));
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(saveGrayed());
    EXPECT_EQ(storedText(), "") << "No saves nothing";

    // Yes saves the moved position, then installs the start.
    for (int i = 0; i < pieceCount; ++i) Board[i] = setup1[i];
    // With the first start position copied back, the same move gives the same text, so moved still
    // serves for the comparison below.
    makeAMove();
    scriptMessageBox(IDYES);
    command(IDM_START2);
    EXPECT_EQ(storedText(), moved);
    EXPECT_TRUE(boardEquals(setup2));
    EXPECT_EQ(modified, 0);
    // No answer is left over, so the question did come up each time.
    EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 0);
}

TEST_F(Commands, ExitAsksAsClosingDoes) {
    struct Case {
        const char *name;
        int answer;
        bool saveFails;
        bool stays;        // the window is still there, the position kept
        bool saved;        // the moved position is in the registry
    } cases[] = {
        {"Cancel", IDCANCEL, false, true, false},
        {"No", IDNO, false, false, false},
        {"Yes", IDYES, false, false, true},
        {"Yes, the save fails", IDYES, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh program and without the stored folder, or the position
        // saved by an earlier case could pass for this one's.
        resetProgram();
        std::filesystem::remove_all(config.dir() + "/ruvo");
        open();
        makeAMove();
        const std::string moved = text();
        if (c.saveFails) std::ofstream(config.dir() + "/ruvo") << "not a folder";  // no registry can be written
        scriptMessageBox(c.answer);
        if (c.saveFails) scriptMessageBox(IDOK);  // the failure's message
        command(IDM_EXIT);
        ASSERT_FALSE(shownMessageBoxes().empty());
        EXPECT_EQ(shownMessageBoxes()[0].text, askSaveText);
        EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 0);
        EXPECT_EQ(winapi::testing::windowExists(window), c.stays);
        if (c.stays) {
            EXPECT_EQ(text(), moved);
            EXPECT_EQ(modified, 1);
            winapi::testing::clearScript();
            // DestroyWindow goes past the save question, so the cases where the window stayed also
            // reach the quit message checked next.
            DestroyWindow(window);
        }
        MSG msg;
        EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0) << "the quit message is posted";
        window = nullptr;
        // The file in the folder's place has to go before storedText reads the registry.
        if (c.saveFails) std::filesystem::remove(config.dir() + "/ruvo");
        EXPECT_EQ(storedText() == moved, c.saved);
    }

    // Unmoved, Exit asks nothing.
    resetProgram();
    open();
    command(IDM_EXIT);
    EXPECT_TRUE(shownMessageBoxes().empty());
    EXPECT_FALSE(winapi::testing::windowExists(window));
    window = nullptr;
}

TEST_F(Commands, CancelledCloseKeepsWindowAndPicture) {
    open();
    makeAMove();
    scriptMessageBox(IDCANCEL);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(shownMessageBoxes().size(), 1u);
    ASSERT_TRUE(winapi::testing::windowExists(window));
    // A full repaint is forced so that the picture is drawn anew after the refused close and not
    // left over from before. The key piece at column 3, row 1 starts at (26 + 3 * 48, 31 + 48) =
    // (170, 79), so the pixel at (172, 81) lies just inside its corner.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const QImage image = winapi::testing::clientImage(window);
    EXPECT_EQ(image.pixelColor(172, 81), QColor(Qt::black)) << "the key piece's picture is still drawn";

    // Answered No, the window goes.
    scriptMessageBox(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(winapi::testing::windowExists(window));
    window = nullptr;
}

TEST_F(Commands, QueryEndSessionAsksAndAnswers) {
    open();
    // 1 lets the session end, 0 refuses; no answer is queued here because nothing was moved.
    EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 1) << "nothing to ask";
    makeAMove();
    scriptMessageBox(IDCANCEL);
    EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
    scriptMessageBox(IDNO);
    EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 1);
}

TEST_F(Commands, SetModifiedGreysOnlyOnAChange) {
    open();
    EXPECT_TRUE(saveGrayed());
    setModified(window, 5);
    EXPECT_EQ(modified, 1) << "only zero or non-zero matters";
    EXPECT_FALSE(saveGrayed());
    setModified(window, 0);
    EXPECT_TRUE(saveGrayed());
}

TEST_F(Commands, NoMouseShowsTheMessageAndEnds) {
    // Set before open(), since the mouse is looked for at start-up.
    winapi::testing::setMousePresent(false);
    scriptMessageBox(IDOK);
    open(false);
    ASSERT_EQ(shownMessageBoxes().size(), 1u);
    EXPECT_EQ(shownMessageBoxes()[0].text, "No mouse found. You need a mouse for this game.");
    EXPECT_EQ(shownMessageBoxes()[0].type, unsigned(MB_ICONHAND));
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0) << "the message loop ends at once";
    // The key piece is two cells wide in a start position, so width 0 shows that Board was not
    // filled.
    EXPECT_EQ(Board[6].width, 0) << "no position was installed";
}

TEST_F(Commands, AboutClosesOnlyThroughOk) {
    open();
    // Starts as true so that the test fails if the dialog script never runs.
    bool closedEarly = true;
    winapi::testing::scriptDialog([&](HWND dialog) {
        winapi::testing::pressKey(dialog, VK_ESCAPE);
        winapi::testing::closeWindow(dialog);
        closedEarly = !winapi::testing::isDialogOpen(dialog);
        EXPECT_FALSE(winapi::testing::dialogHasCloseButton(dialog));
        // The box is modal and holds up command() until it closes, so the script has to end with
        // the key that presses OK.
        winapi::testing::pressKey(dialog, VK_RETURN);
    });
    command(IDM_ABOUT);
    EXPECT_FALSE(closedEarly) << "Esc and the close request do not close the About box";
    EXPECT_EQ(winapi::testing::pendingDialogScripts(), 0);
}

}  // namespace
