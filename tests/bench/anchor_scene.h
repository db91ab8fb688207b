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
#include <QWidget>
#include <deque>
#include <optional>
#include <vector>

class QPainter;

class AnchorScene {
public:
    AnchorScene(QSize client, QImage keyPicture);

    QSize size() const { return client_; }
    int cell() const { return cell_; }
    int offset() const { return offset_; }  // of the key piece's chain: 0 to -cell
    // The centre of the key piece, where a drag takes hold of it.
    QPoint keyCentre() const;

    // Pulls the key piece and the three blocks it pushes left by -dx pixels
    // (0 to a cell) and returns the area to repaint: where the
    // chain was drawn and where it is drawn now.
    QRegion pullKeyPiece(int dx);
    // The same with the key piece alone (the others as they were), as the
    // game's keys move it once the blocks it pushed first have moved.
    QRegion pullKeyPieceAlone(int dx);

    // Draws what lies in the area, erasing it first, as the game's paint does.
    void paint(QPainter &painter, const QRegion &area) const;

    // As a plain program draws the same: the key picture scaled once to its
    // block at the device's ratio (prepare first, for that ratio), the
    // blocks as filled rectangles.
    void preparePlain(qreal ratio);
    void paintPlain(QPainter &painter, const QRegion &area) const;

private:
    void paintFrame(QPainter &painter, const QRect &bounds) const;
    struct Block {
        int x, y, width, height;  // cells
        bool chain;               // pushed along when the key piece is pulled
    };
    QRect drawn(const Block &block) const;
    bool moving(const Block &block) const;
    QRegion chainArea() const;

    QSize client_;
    QImage keyPicture_;
    std::vector<Block> blocks_;
    int cell_ = 0, originX_ = 0, originY_ = 0, gap_ = 0;
    int offset_ = 0;  // of the chain, in pixels
    bool alone_ = false;  // the offset moves the key piece only
    QImage plainKey_;  // the key picture at its block's device size
};

// The scene in a widget, drawn plainly: painted as Qt asks, the key piece
// dragged with the mouse, a new scene at every resize. Left and Right move
// the key piece alone a cell and back as the game's keys move a block:
// nine ticks of 10 ms, each a tenth of a cell further, the last on the cell.
class AnchorSceneWidget : public QWidget {
public:
    AnchorSceneWidget();

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QImage picture_;  // read once, as the game reads its picture once
    std::optional<AnchorScene> scene_;
    std::optional<int> held_;  // where the key piece was taken, in x
    void startMove(int key);
    int timer_ = 0, tick_ = 0, direction_ = 0;  // the move by a key
    std::deque<int> waiting_;                   // keys typed during it
};

// A plain Qt window titled QPainter: a menu bar like the game's above the
// scene, whose Start 1 repaints the scene whole as the game's does.
class AnchorWindow : public QWidget {
    Q_OBJECT
public:
    AnchorWindow();
signals:
    void exitChosen();
};
