// Prints the keys that play solution 1 from Start 1 by the keyboard alone,
// as xdotool names them: one line per move (walking the cursor to the block,
// picking it up, the arrow) and a last line that puts the block down, each
// followed by a tab and the position text the board shows after it; the
// first line has no keys and the start position.
#include <stdio.h>
#include <string.h>

#include <string>

#include "demo/player.h"
#include "model/board.h"
#include "model/solver.h"

static void printLine(const std::string &keys, const Piece *board) {
    printf("%s\t", keys.c_str());
    for (int i = 0; i < pieceCount; ++i)
        printf("%c%c%c%c", board[i].x + '0', board[i].y + '0', board[i].width + '0', board[i].height + '0');
    printf("\n");
}

int main() {
    Piece board[pieceCount];
    memcpy(board, setup1, sizeof board);
    int col = 0, row = 0;  // the cursor, shown by the first arrow of all
    int held = -1;
    printLine("", board);
    std::string line = "Right";
    for (int m = 0; (solutionTable[m] & 15) < 10; ++m) {
        const MoveCode code = solutionTable[m];
        const int piece = code & 15, dx = ((code >> 4) & 3) - 1, dy = (code >> 6) - 1;
        if (piece != held) {
            if (held >= 0) line += " Return";
            // The block is picked up at its top-left cell.
            for (; col < board[piece].x; ++col) line += " Right";
            for (; col > board[piece].x; --col) line += " Left";
            for (; row < board[piece].y; ++row) line += " Down";
            for (; row > board[piece].y; --row) line += " Up";
            line += " Return";
            held = piece;
        }
        line += dx < 0 ? " Left" : dx > 0 ? " Right" : dy < 0 ? " Up" : " Down";

        SolverMove moves[4 * pieceCount];
        Piece results[4 * pieceCount][pieceCount];
        const int count = solverMoves(board, moves, results);
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (moves[i].piece == piece && moves[i].dx == dx && moves[i].dy == dy) found = i;
        if (found < 0) {
            fprintf(stderr, "move %d of solution 1 cannot be made\n", m);
            return 1;
        }
        memcpy(board, results[found], sizeof board);
        col = board[piece].x;
        row = board[piece].y;
        printLine(line, board);
        line.clear();
    }
    printLine("Return", board);
    return 0;
}
