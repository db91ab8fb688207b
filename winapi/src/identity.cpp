// The application's name, desktop entry and icon, set once at start-up.
#include "identity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QWidget>
#include <cerrno>
#include <string>

#include "sized_icon.h"

namespace winapi {

namespace {

// Filled in before main by the program's registration, if it has one.
ApplicationIdentity registered{};

const char *orDefault(const char *value, const char *fallback) { return value && value[0] ? value : fallback; }

QIcon &desktopIconStore() {
    static QIcon icon;
    return icon;
}

}  // namespace

void registerApplicationIdentity(const ApplicationIdentity &identity) { registered = identity; }

const ApplicationIdentity &applicationIdentity() {
    static const ApplicationIdentity identity = [] {
        // glibc's name of the executable as it was started, without its folder.
        static const std::string file = program_invocation_short_name;
        ApplicationIdentity out;
        out.name = orDefault(registered.name, file.c_str());
        out.applicationId = orDefault(registered.applicationId, out.name);
        out.iconName = orDefault(registered.iconName, out.applicationId);
        out.helpFolder = orDefault(registered.helpFolder, "");
        out.version = orDefault(registered.version, "");
        out.usage = orDefault(registered.usage, "");
        out.germanUsage = orDefault(registered.germanUsage, out.usage);
        return out;
    }();
    return identity;
}

void setApplicationIdentity() {
    const ApplicationIdentity &identity = applicationIdentity();
    const QString id = QString::fromUtf8(identity.applicationId);
    // On X11 the application name is the class of WM_CLASS, on Wayland the
    // desktop file name is the app id; both must name the desktop entry.
    QCoreApplication::setApplicationName(id);
    QGuiApplication::setDesktopFileName(id);

    // The program links its desktop icon as resources; an installed icon
    // theme entry stands in where they are missing.
    QIcon icon = sizedIcon(QStringLiteral(":/app-icon"));
    if (icon.isNull()) icon = QIcon::fromTheme(QString::fromUtf8(identity.iconName));
    setDesktopIcon(icon);
}

const QIcon &desktopIcon() { return desktopIconStore(); }

void setDesktopIcon(const QIcon &icon) { desktopIconStore() = icon; }

void giveDesktopIcon(QWidget *window) {
    if (!desktopIcon().isNull()) window->setWindowIcon(desktopIcon());
}

}  // namespace winapi
