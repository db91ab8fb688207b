// The application's name, desktop entry and icon, set once at start-up.
#include "identity.h"

#include <QApplication>
#include <QIcon>

#include "sized_icon.h"

namespace winapi {

void setApplicationIdentity() {
    const QString id = QStringLiteral("io.github.ruvo.Ruvo");
    // On X11 the application name is the class of WM_CLASS, on Wayland the
    // desktop file name is the app id; both must name the desktop entry.
    QCoreApplication::setApplicationName(id);
    QGuiApplication::setDesktopFileName(id);

    // The game links its desktop icon as resources; an installed icon theme
    // entry stands in where they are missing.
    QIcon icon = sizedIcon(QStringLiteral(":/app-icon"));
    if (icon.isNull()) icon = QIcon::fromTheme(id);
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace winapi
