// A plain Qt window showing the QPainter scene of the game's picture under a
// menu bar like the game's, in which the key piece can be dragged left by up
// to a cell, and whose Start 1 repaints the whole scene as the game's does:
// what tests/bench/drag-cpu compares the game's window with.
//   ruvo_anchor_window [WIDTH HEIGHT]   (the window's size, menu bar included)
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "anchor_scene.h"

namespace {

class SceneWidget : public QWidget {
public:
    SceneWidget() : picture_(QStringLiteral(RUVO_KEY_PICTURE)) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void resizeEvent(QResizeEvent *) override {
        scene_.emplace(size(), picture_);
        held_.reset();
    }
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        if (scene_) scene_->paint(painter, event->region());
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (!scene_ || event->button() != Qt::LeftButton) return;
        const QPoint centre = scene_->keyCentre(), at = event->position().toPoint();
        if (std::abs(at.x() - centre.x()) < scene_->cell() && std::abs(at.y() - centre.y()) < scene_->cell())
            held_ = at.x();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (scene_ && held_) update(scene_->pullKeyPiece(int(event->position().x()) - *held_));
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        if (scene_ && held_) update(scene_->pullKeyPiece(0));
        held_.reset();
    }

private:
    QImage picture_;  // read once, as the game reads its picture once
    std::optional<AnchorScene> scene_;
    std::optional<int> held_;  // where the key piece was taken, in x
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("QPainter"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QMenuBar;
    QMenu *game = bar->addMenu(QStringLiteral("&Game"));
    auto *scene = new SceneWidget;
    game->addAction(QStringLiteral("Start &1"), scene, qOverload<>(&QWidget::update));
    for (const char *item : {"Start &2", "&Load", "&Save"}) game->addAction(QString::fromLatin1(item));
    game->addSeparator();
    game->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    for (const char *item : {"&Help...", "Solution &1", "Solution &2", "&About Ruvo..."})
        help->addAction(QString::fromLatin1(item));
    layout->setMenuBar(bar);
    layout->addWidget(scene);
    if (argc > 2) window.resize(atoi(argv[1]), atoi(argv[2]));
    window.show();
    return app.exec();
}
