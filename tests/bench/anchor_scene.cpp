/*
 * Models one fixed board position whose key piece can be shifted left by up to a cell, and draws
 * it with QPainter in two ways. The scene holds geometry and offset; each pull changes the offset
 * and returns the region to repaint. The widget feeds it mouse and timer input and passes that
 * region to update(), so painting happens later in paintEvent. A resize replaces the scene and
 * drops whatever move was under way. The window adds the menu bar around the widget.
 */
#include "anchor_scene.h"

#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <algorithm>

AnchorScene::AnchorScene(QSize client, QImage keyPicture)
    : client_(client), keyPicture_(keyPicture.convertToFormat(QImage::Format_RGB32)) {
    // The first start position; the key piece is the 2 x 2 block.
    blocks_ = {{0, 0, 1, 1, false}, {1, 1, 1, 1, true},  {1, 2, 1, 1, true},  {1, 0, 2, 1, false},
               {3, 0, 2, 1, false}, {2, 1, 1, 2, true},  {3, 1, 2, 2, true},  {0, 3, 1, 1, false},
               {1, 3, 2, 1, false}, {3, 3, 2, 1, false}};
    // Dividing by 6 and 5 leaves at least half a cell around the 5 x 4 board for the frame. A 600
    // x 400 client gives cell 80, origin (100, 40) and gap 2.
    cell_ = std::min(client.width() / 6, client.height() / 5);
    originX_ = (client.width() - 5 * cell_) / 2;
    originY_ = (client.height() - 4 * cell_) / 2;
    gap_ = cell_ / 40;
}

// The key piece starts at cell (3, 1) and is 2 x 2, so its centre lies 4 cells right and 2 down:
// (420, 200) in a 600 x 400 client at offset 0.
QPoint AnchorScene::keyCentre() const { return QPoint(originX_ + 4 * cell_ + offset_, originY_ + 2 * cell_); }

bool AnchorScene::moving(const Block &b) const { return alone_ ? b.width == 2 && b.height == 2 : b.chain; }

// QRect's two-point constructor takes inclusive corners, hence the -1. With cell 80, gap 2 and
// originX 100 the key piece runs from 343 to 497, 155 pixels wide, the same as the game's (80 - 2)
// * 2 - 1.
QRect AnchorScene::drawn(const Block &b) const {
    const int a = moving(b) ? offset_ : 0;
    const int left = originX_ + b.x * cell_ + gap_ + a + 1, top = originY_ + b.y * cell_ + gap_ + 1;
    const int right = originX_ + (b.x + b.width) * cell_ - gap_ + a;
    const int bottom = originY_ + (b.y + b.height) * cell_ - gap_;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Takes whole cells, not the drawn rectangles, so the gaps around the blocks are repainted too.
QRegion AnchorScene::chainArea() const {
    QRegion area;
    for (const Block &b : blocks_)
        if (moving(b))
            area += QRect(originX_ + b.x * cell_ + offset_, originY_ + b.y * cell_, b.width * cell_, b.height * cell_);
    return area;
}

QRegion AnchorScene::pullKeyPiece(int dx) {
    // Has to come before the two assignments, since chainArea reads both alone_ and offset_;
    // afterwards the old place would be lost and stay on screen.
    QRegion area = chainArea();
    alone_ = false;
    offset_ = std::clamp(dx, -cell_, 0);
    return area + chainArea();
}

QRegion AnchorScene::pullKeyPieceAlone(int dx) {
    QRegion area = chainArea();
    alone_ = true;
    // With cell 80 a pull of -200 stops at -80 and a pull of 15 stays at 0.
    offset_ = std::clamp(dx, -cell_, 0);
    return area + chainArea();
}

void AnchorScene::paint(QPainter &painter, const QRegion &area) const {
    painter.save();
    painter.setClipRegion(area);
    const QRect bounds = area.boundingRect();
    painter.fillRect(bounds, QColor(128, 128, 128));
    // The outlines are one logical pixel wide. On a dense device (a device
    // pixel ratio above 1) that is a pen of width 1 along the middle of the
    // block's edge pixels, where a cosmetic pen would draw one device pixel.
    const bool dense = painter.device()->devicePixelRatio() > 1;
    painter.setPen(QPen(Qt::black, dense ? 1 : 0));
    painter.setBrush(Qt::white);
    for (const Block &b : blocks_) {
        const QRect r = drawn(b);
        // Tests against the bounding box only; the clip region discards what falls between the
        // parts of a scattered area.
        if (!r.intersects(bounds)) continue;
        if (b.width == 2 && b.height == 2)
            painter.drawImage(r, keyPicture_);
        else if (dense)
            painter.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        else
            painter.drawRect(r.adjusted(0, 0, -1, -1));  // a 1-pixel pen covers the right and bottom edge
    }
    paintFrame(painter, bounds);
    painter.restore();
}

// Has to run before paintPlain, which otherwise has an empty image to draw for the key piece.
void AnchorScene::preparePlain(qreal ratio) {
    for (const Block &b : blocks_) {
        if (b.width != 2 || b.height != 2) continue;
        const QRect r = drawn(b);
        // Rounds the edges, not the width, so the image ends on the device pixels where the
        // block's edges fall. At ratio 1.5 edges 343 and 498 become 515 and 747, a width of 232,
        // where rounding 155 * 1.5 would give 233.
        const QSize device(qRound((r.right() + 1) * ratio) - qRound(r.left() * ratio),
                           qRound((r.bottom() + 1) * ratio) - qRound(r.top() * ratio));
        plainKey_ = keyPicture_.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Tells QPainter the image is already in device pixels, so drawing it at a point needs no
        // further scaling.
        plainKey_.setDevicePixelRatio(ratio);
    }
}

void AnchorScene::paintPlain(QPainter &painter, const QRegion &area) const {
    painter.save();
    painter.setClipRegion(area);
    const QRect bounds = area.boundingRect();
    painter.fillRect(bounds, QColor(128, 128, 128));
    for (const Block &b : blocks_) {
        const QRect r = drawn(b);
        if (!r.intersects(bounds)) continue;
        if (b.width == 2 && b.height == 2) {
            painter.drawImage(r.topLeft(), plainKey_);
        } else {
            // The white fill, inset by one logical pixel, leaves a black outline without using a
            // pen.
            painter.fillRect(r, Qt::black);
            painter.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    paintFrame(painter, bounds);
    painter.restore();
}

// Changes the painter's pen and brush, so both callers draw it last, just before restore(). With
// cell 80 the pen is 8 wide and its line runs 4 pixels outside the board, touching but not
// covering it.
void AnchorScene::paintFrame(QPainter &painter, const QRect &bounds) const {
    const QRect board(originX_, originY_, 5 * cell_, 4 * cell_);
    if (!board.contains(bounds)) {
        const int p = cell_ / 20, left = originX_ - p, right = originX_ + 5 * cell_ + p;
        const int top = originY_ - p, bottom = originY_ + 4 * cell_ + p;
        const int exitTop = originY_ + cell_ - p, exitBottom = originY_ + 3 * cell_ + p;
        painter.setPen(QPen(Qt::black, cell_ / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Two separate lines leave the left side open between exitTop and exitBottom, beside rows
        // 1 and 2.
        const QPoint upper[] = {{left, exitTop}, {left, top}, {right, top}, {right, exitBottom}};
        const QPoint lower[] = {{right, exitBottom}, {right, bottom}, {left, bottom}, {left, exitBottom}};
        painter.drawPolyline(upper, 4);
        painter.drawPolyline(lower, 4);
    }
}

AnchorSceneWidget::AnchorSceneWidget() : picture_(QStringLiteral(RUVO_KEY_PICTURE)) {
    // Qt then skips erasing the background, which works because paintPlain fills the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// The drag origin, the running timer and the waiting keys belong to the old scene's cell size and
// offset, so they go with it; the new scene starts at offset 0.
void AnchorSceneWidget::resizeEvent(QResizeEvent *) {
    scene_.emplace(size(), picture_);
    scene_->preparePlain(devicePixelRatioF());
    held_.reset();
    if (timer_) killTimer(timer_);
    timer_ = 0;
    waiting_.clear();
}

void AnchorSceneWidget::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    if (scene_) scene_->paintPlain(painter, event->region());
}

void AnchorSceneWidget::keyPressEvent(QKeyEvent *event) {
    if (!scene_ || held_ || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) return;
    // Keys typed during a move wait for it, as the game's do.
    if (timer_) {
        // Beyond eight waiting keys further ones are dropped.
        if (waiting_.size() < 8) waiting_.push_back(event->key());
        return;
    }
    startMove(event->key());
}

// The offset alone tells where the piece stands: Left works only from 0, Right only from a
// negative offset. A refused key leaves timer_ at 0, which the loop in timerEvent relies on.
void AnchorSceneWidget::startMove(int key) {
    const bool back = scene_->offset() < 0;
    if ((key == Qt::Key_Left && back) || (key == Qt::Key_Right && !back)) return;
    direction_ = back ? 1 : -1;
    tick_ = 0;
    timer_ = startTimer(10, Qt::PreciseTimer);
}

void AnchorSceneWidget::timerEvent(QTimerEvent *) {
    ++tick_;
    const int from = direction_ > 0 ? -scene_->cell() : 0;
    // Computed from the start of the move, so rounding doesn't add up. With cell 80 going left,
    // tick 3 gives -24 and tick 8 gives -64; tick 9 lands on -80 exactly, a step of two tenths.
    const int to = tick_ >= 9 ? from + direction_ * scene_->cell() : from + direction_ * tick_ * scene_->cell() / 10;
    update(scene_->pullKeyPieceAlone(to));
    if (tick_ < 9) return;
    killTimer(timer_);
    timer_ = 0;
    // Goes on past refused keys until one starts a timer: after a move left, a waiting Left is
    // discarded and the Right behind it starts.
    while (!timer_ && !waiting_.empty()) {
        const int key = waiting_.front();
        waiting_.pop_front();
        startMove(key);
    }
}

void AnchorSceneWidget::mousePressEvent(QMouseEvent *event) {
    if (!scene_ || event->button() != Qt::LeftButton) return;
    const QPoint centre = scene_->keyCentre(), at = event->position().toPoint();
    // Less than a cell from the centre either way is the 2 x 2 block itself: x from 341 to 499 for
    // centre 420 and cell 80.
    if (std::abs(at.x() - centre.x()) < scene_->cell() && std::abs(at.y() - centre.y()) < scene_->cell())
        held_ = at.x();
}

void AnchorSceneWidget::mouseMoveEvent(QMouseEvent *event) {
    // The pull is measured from where the button went down: taken at 420, a pointer at 390 pulls
    // by -30.
    if (scene_ && held_) update(scene_->pullKeyPiece(int(event->position().x()) - *held_));
}

// A drag never sticks: on release the chain returns to its starting cells.
void AnchorSceneWidget::mouseReleaseEvent(QMouseEvent *) {
    if (scene_ && held_) update(scene_->pullKeyPiece(0));
    held_.reset();
}

AnchorWindow::AnchorWindow() {
    setWindowTitle(QStringLiteral("QPainter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QMenuBar;
    QMenu *game = bar->addMenu(QStringLiteral("&Game"));
    auto *scene = new AnchorSceneWidget;
    // qOverload<> picks the update() without arguments, which repaints the whole widget.
    game->addAction(QStringLiteral("Start &1"), scene, qOverload<>(&QWidget::update));
    for (const char *item : {"Start &2", "&Load", "&Save"}) game->addAction(QString::fromLatin1(item));
    game->addSeparator();
    // Choosing Exit only emits the signal; closing is left to whoever connects to it.
    game->addAction(QStringLiteral("E&xit"), this, &AnchorWindow::exitChosen);
    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    for (const char *item : {"&Help...", "Solution &1", "Solution &2", "&About Ruvo..."})
        help->addAction(QString::fromLatin1(item));
    layout->setMenuBar(bar);
    layout->addWidget(scene);
    // The arrow keys reach keyPressEvent only while the scene has the focus.
    scene->setFocus();
}
