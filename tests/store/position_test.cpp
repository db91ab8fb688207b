// Save and Load through the real registry file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "game.h"
#include "store/position.h"

namespace {

using winapi::testing::scriptMessageBox;
using winapi::testing::shownMessageBoxes;

// Four characters per piece in Board order, namely x, y, width and height, each written as '0'
// plus the value. The seventh group, "3122", puts piece 6 at column 3, row 1, two cells wide and
// two high.
const char setup1Text[] = "0011111112111021302121123122031113213321";
const char setup2Text[] = "0012101120214011021213112321431111213122";

// Unlike Pointer, this fixture opens no window in SetUp, so a test can store a text before
// start-up reads it.
class Store : public Game {};

TEST_F(Store, TextsOfTheSetups) {
    char text[positionTextLength + 1];
    for (int i = 0; i < pieceCount; ++i) Board[i] = setup1[i];
    makePositionText(text);
    EXPECT_STREQ(text, setup1Text);
    for (int i = 0; i < pieceCount; ++i) Board[i] = setup2[i];
    makePositionText(text);
    EXPECT_STREQ(text, setup2Text);
}

// resetProgram leaves modified at 1, so the 0 expected here has to come from the start-up itself.
TEST_F(Store, StartUpRestoresTheSavedPosition) {
    store(setup2Text);
    open();
    EXPECT_TRUE(boardEquals(setup2));
    EXPECT_TRUE(shownMessageBoxes().empty());
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(saveGrayed());
}

TEST_F(Store, SaveThenLoadRoundTrip) {
    open();
    // A displacement of -30 pixels makes block 1 jump from column 1 to column 0; the second call,
    // with no displacement, rests it in that cell.
    Board[1].dragBy(window, -30, 0);
    Board[1].dragBy(window, 0, 0);
    char before[positionTextLength + 1];
    makePositionText(before);
    command(IDM_SAVE);
    EXPECT_TRUE(shownMessageBoxes().empty()) << "Save asks nothing";
    EXPECT_EQ(storedText(), before);
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(saveGrayed());

    // Puts another position on the board, so that Load has something to bring back. No answer is
    // scripted: after the save neither command may ask, and an unexpected box fails the test.
    command(IDM_START2);
    command(IDM_LOAD);
    char after[positionTextLength + 1];
    makePositionText(after);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(modified, 0);
}

TEST_F(Store, WrongLengthsFallBackToSetup1) {
    // The near misses, 39 and 41 characters, carry the digits of setup2, so accepting them would
    // show on the board.
    for (const std::string &text : {std::string(setup2Text).substr(0, 39), std::string(setup2Text) + "1",
                                   std::string(79, '1'), std::string(120, '1'), std::string()}) {
        store(text);
        open();
        EXPECT_TRUE(boardEquals(setup1)) << text.size() << " characters";
        EXPECT_TRUE(shownMessageBoxes().empty());
        DestroyWindow(window);
        // Keeps TearDown from destroying the last window a second time.
        window = nullptr;
    }
}

TEST_F(Store, ALetterIsInstalledAsItIs) {
    std::string text = setup1Text;
    text[2] = 'A';  // the width of block 0: 'A' - '0' = 17
    text[4] = '/';  // the x of block 1: -1, off the board
    store(text);
    open();
    EXPECT_EQ(Board[0].width, 17);
    EXPECT_EQ(Board[1].x, -1);
    // The text holds no kind, so odd characters leave it as it was.
    EXPECT_EQ(Board[0].kind, Block);
    // The program keeps running: drag a block and paint.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(40, 220));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(40, 180));
    SendMessageA(window, WM_LBUTTONUP, 0, at(40, 180));
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

TEST_F(Store, HighBytesAreSignedCharacters) {
    std::string text = setup1Text;
    text[0] = char(0xFF);  // -1 - '0' = -49
    store(text);
    open();
    // An unsigned reading would give 255 - 48 = 207 instead.
    EXPECT_EQ(Board[0].x, -49);
    char out[positionTextLength + 1];
    makePositionText(out);
    EXPECT_EQ(out[0], char(0xFF)) << "written back as the same byte";
}

// Yes stores the moved blocks before Load reads the text, so Load brings back the same grid. It
// also clears solved, set by hand here.
TEST_F(Store, LoadAnsweredYesSavesFirstAndKeepsTheBlocks) {
    open();
    Board[1].dragBy(window, -30, 0);
    Board[1].dragBy(window, 0, 0);
    const std::string moved = gridOf();
    solved = 1;
    scriptMessageBox(IDYES);
    command(IDM_LOAD);
    EXPECT_EQ(gridOf(), moved);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(solved, 0);
}

TEST_F(Store, LoadAnsweredCancelDoesNothing) {
    store(setup2Text);
    open();
    // Leaves the board different from the stored setup2, so a Load that went ahead despite Cancel
    // would show.
    command(IDM_START1);
    Board[1].dragBy(window, -30, 0);
    Board[1].dragBy(window, 0, 0);
    const std::string moved = gridOf();
    scriptMessageBox(IDCANCEL);
    command(IDM_LOAD);
    EXPECT_EQ(gridOf(), moved);
    EXPECT_EQ(modified, 1);
}

// Unlike Load, Save must not clear solved, which keeps a won board locked.
TEST_F(Store, SaveLeavesSolvedAlone) {
    open();
    solved = 1;
    setModified(window, 1);
    command(IDM_SAVE);
    EXPECT_EQ(solved, 1);
}

// A registry that cannot be written: its folder is a plain file.
void breakRegistry(const ScratchConfig &config) {
    // The folder must go first, because a file cannot be opened for writing under the name of an
    // existing directory.
    std::filesystem::remove_all(config.dir() + "/ruvo");
    std::ofstream(config.dir() + "/ruvo") << "not a folder";
}

TEST_F(Store, AFailedSaveKeepsThePositionModifiedAndSaysSo) {
    open();
    Board[1].dragBy(window, -30, 0);
    Board[1].dragBy(window, 0, 0);
    breakRegistry(config);

    scriptMessageBox(IDOK);
    command(IDM_SAVE);
    ASSERT_EQ(shownMessageBoxes().size(), 1u);
    EXPECT_EQ(shownMessageBoxes()[0].text, "The position could not be saved.");
    EXPECT_EQ(shownMessageBoxes()[0].caption, "Ruvo");
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(saveGrayed());

    // Yes to the question, but the save fails: nothing is discarded.
    const std::string moved = gridOf();
    // Answers are used in order: Yes to the question about saving, then OK to the failure message.
    scriptMessageBox(IDYES);
    scriptMessageBox(IDOK);
    command(IDM_START2);
    EXPECT_EQ(gridOf(), moved);
    EXPECT_EQ(modified, 1);

    scriptMessageBox(IDYES);
    scriptMessageBox(IDOK);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(winapi::testing::windowExists(window)) << "the window stays open";
    // Both answers were used, so closing showed the question and the failure message.
    EXPECT_EQ(winapi::testing::pendingMessageBoxAnswers(), 0);
}

TEST(StoreGerman, FailedSaveMessageInGerman) {
    ScratchConfig config;
    setenv("LANG", "de_DE.UTF-8", 1);
    char text[200];
    EXPECT_GT(LoadStringA(winapi::testing::instance(), IDS_SAVEFAILED, text, sizeof text), 0);
    EXPECT_STREQ(text, "Die Stellung konnte nicht gespeichert werden.");
    // main sets LANG only once, so later tests in this process need English restored.
    setenv("LANG", "C.UTF-8", 1);
}

}  // namespace
