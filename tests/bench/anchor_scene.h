// The game's picture drawn with QPainter alone, as a plain Qt program would:
// the yardstick the benchmarks and the CPU script measure the game against.
// The same layout as the game's first start position at any client size
// (the board fitted and centred, a gap around each block, the thick frame
// open on the left), the blocks as outlined white rectangles, the key piece
// as the key picture scaled to its block.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <vector>

class QPainter;

class AnchorScene {
public:
    AnchorScene(QSize client, QImage keyPicture);

    QSize size() const { return client_; }
    int cell() const { return cell_; }
    // The centre of the key piece, where a drag takes hold of it.
    QPoint keyCentre() const;

    // Pulls the key piece and the three blocks it pushes left by -dx pixels
    // (0 to less than a cell) and returns the area to repaint: where the
    // chain was drawn and where it is drawn now.
    QRegion pullKeyPiece(int dx);

    // Draws what lies in the area, erasing it first, as the game's paint does.
    void paint(QPainter &painter, const QRegion &area) const;

private:
    struct Block {
        int x, y, width, height;  // cells
        bool chain;               // pushed along when the key piece is pulled
    };
    QRect drawn(const Block &block) const;
    QRegion chainArea() const;

    QSize client_;
    QImage keyPicture_;
    std::vector<Block> blocks_;
    int cell_ = 0, originX_ = 0, originY_ = 0, gap_ = 0;
    int offset_ = 0;  // of the chain, in pixels
};
