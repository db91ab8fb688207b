// A plain Qt window showing the QPainter scene of the game's picture under a
// menu bar like the game's, in which the key piece can be dragged left by up
// to a cell, and whose Start 1 repaints the whole scene as the game's does:
// what tests/bench/drag-cpu compares the game's window with.
//   ruvo_anchor_window [WIDTH HEIGHT]   (the window's size, menu bar included)
#include <QApplication>

#include "anchor_scene.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AnchorWindow window;
    QObject::connect(&window, &AnchorWindow::exitChosen, &app, &QApplication::quit);
    if (argc > 2) window.resize(atoi(argv[1]), atoi(argv[2]));
    window.show();
    return app.exec();
}
