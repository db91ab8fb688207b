// The game as it ships, with a script that plays a short session inside its
// own message loop, for runs on a real desktop (a Wayland compositor, an X
// server): the script starts once Qt is up and reports each step on stdout.
// It moves a block, opens the About box and closes it with Ok, closes the
// window and answers the save question with No; the game then ends through
// its own loop. The boxes tell what they declare to the window system.
#include <windows.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "resource.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString &why) {
    report("FAIL: " + why);
    std::exit(2);
}

// Runs Qt's loop until the condition holds; the deadline only ends a
// session that is stuck, however busy the machine.
template <typename Condition>
void waitFor(Condition condition, const QString &what) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 30000) fail("waited 30 s in vain for " + what);
        winapi::testing::processEvents(20);
    }
}

// Waits until the window system has taken a frame of the top-level: Qt's
// update request, which on Wayland waits for the compositor's frame
// callback. Twice, after asking for a repaint: the second comes only once
// the compositor has presented the frame drawn after everything asked of it
// before (so that its answers to those requests have arrived too).
void waitForFrame(QWidget *top, const QString &what) {
    struct UpdateSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::UpdateRequest) seen = true;
            return false;
        }
    };
    QWindow *window = top->windowHandle();
    if (!window) fail(what + ": no window");
    for (int round = 0; round < 2; ++round) {
        UpdateSeen filter;
        window->installEventFilter(&filter);
        top->update();
        window->requestUpdate();
        waitFor([&filter] { return filter.seen; }, what);
        window->removeEventFilter(&filter);
    }
}

// The main window's client image once everything invalidated is painted
// and on screen: reading it must not find that Qt replaced the store it
// was drawn into (that asks for a repaint, and it is read again after it).
QImage paintedImage(HWND window) {
    QImage image;
    waitFor(
        [window, &image] {
            if (!winapi::testing::painted(window)) return false;
            image = winapi::testing::clientImage(window);
            return winapi::testing::painted(window);
        },
        "the main window painted");
    return image;
}

QString hashOf(const QImage &image) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 4));
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// The texts or names of the box's buttons.
QStringList buttonsOf(QWidget *box) {
    QStringList names;
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
        names << (button->text().isEmpty() ? button->objectName() : button->text());
    return names;
}

// On Wayland, where the test asks for pictures (RUVO_E2E_SHOTS names a
// folder), the compositor's screen as FOLDER/NAME.png, taken by weston's own
// screenshooter once what the game drew is on the screen.
void screenshot(const QString &name) {
    const QString folder = qEnvironmentVariable("RUVO_E2E_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QTemporaryDir into(folder + QStringLiteral("/shot-XXXXXX"));
    QProcess shooter;
    shooter.setWorkingDirectory(into.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(30000) || shooter.exitStatus() != QProcess::NormalExit || shooter.exitCode() != 0)
        fail("weston-screenshooter took no picture of the " + name);
    const QStringList taken = QDir(into.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (taken.size() != 1 || !QFile::rename(into.filePath(taken.front()), folder + u'/' + name + ".png"))
        fail("weston-screenshooter left " + taken.join(u' ') + " for the " + name);
}

// What a box of fixed size declares: its size limits and the buttons its
// window flags ask for; on X11 also what reaches the X server.
void describeBox(const QString &name, QWidget *box) {
    const Qt::WindowFlags flags = box->windowFlags();
    report(QStringLiteral("%1: %2 x %3, minimum %4 x %5, maximum %6 x %7, minimise %8, maximise %9")
               .arg(name)
               .arg(box->width())
               .arg(box->height())
               .arg(box->minimumWidth())
               .arg(box->minimumHeight())
               .arg(box->maximumWidth())
               .arg(box->maximumHeight())
               .arg(flags.testFlag(Qt::WindowMinimizeButtonHint) ? "yes" : "no")
               .arg(flags.testFlag(Qt::WindowMaximizeButtonHint) ? "yes" : "no"));
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt's own decoration (its title bar is the window's top frame
        // margin) offers minimise and maximise on every window.
        report(QStringLiteral("%1 wayland: the toolkit's title bar %2, buttons: %3")
                   .arg(name)
                   .arg(box->windowHandle()->frameMargins().top() > 0 ? "yes" : "no")
                   .arg(buttonsOf(box).join(u' ')));
        // The box's own title bar, which is to look like the decoration.
        const QWidget *caption = box->findChild<QWidget *>(QStringLiteral("caption"));
        const QWidget *close = box->findChild<QWidget *>(QStringLiteral("close"));
        report(QStringLiteral("%1 wayland caption: height %2, close button %3")
                   .arg(name)
                   .arg(caption ? caption->height() : 0)
                   .arg(close ? QStringLiteral("%1 x %2").arg(close->width()).arg(close->height())
                              : QStringLiteral("none")));
        screenshot(name);
        // And the box as it draws itself, at the screen's density.
        if (const QString folder = qEnvironmentVariable("RUVO_E2E_SHOTS"); !folder.isEmpty())
            if (!box->grab().toImage().save(folder + u'/' + name + " itself.png"))
                fail("could not keep the picture of the " + name + " box");
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(box->winId()),
                                         QStringLiteral("WM_NORMAL_HINTS"), QStringLiteral("_MOTIF_WM_HINTS")});
    if (!xprop.waitForFinished(10000)) fail("xprop did not answer");
    for (const QString &line : QString::fromLocal8Bit(xprop.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        report(name + " x11: " + line.trimmed());
}

// On X11, the sizes of the icons the window carries (_NET_WM_ICON).
void describeIcon(const QString &name, QWindow *window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("100000000"), QStringLiteral("-id"),
                                         QString::number(window->winId()), QStringLiteral("_NET_WM_ICON")});
    if (!xprop.waitForFinished(10000)) fail("xprop did not answer");
    std::vector<std::pair<int, int>> sizes;
    static const QRegularExpression size(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
    for (auto match = size.globalMatch(QString::fromLocal8Bit(xprop.readAllStandardOutput())); match.hasNext();) {
        const QRegularExpressionMatch icon = match.next();
        sizes.emplace_back(icon.captured(1).toInt(), icon.captured(2).toInt());
    }
    std::sort(sizes.begin(), sizes.end());
    QStringList names;
    for (const auto &[width, height] : sizes) names << QStringLiteral("%1x%2").arg(width).arg(height);
    report(name + " x11 icons: " + names.join(u' '));
}

// Waits until the box is on screen and drawn, then tells what it declares.
void showBox(const QString &name, QWidget *box) {
    waitFor([box] { return box->windowHandle() && box->windowHandle()->isExposed(); }, name + " on screen");
    waitForFrame(box, name + " drawn on screen");
    describeBox(name, box);
    describeIcon(name, box->windowHandle());
    // A double click on the title bar maximises a window on many desktops.
    const QSize before = box->size();
    QWidget *top = box->childAt(box->width() / 2, 5);
    if (!top) top = box;
    const QPoint at = top->mapFrom(box, QPoint(box->width() / 2, 5));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, top->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top, &click);
    }
    // A maximise would be asked of the window system at once; its answer
    // comes before the frame drawn after the request.
    waitForFrame(box, name + " drawn after the double click");
    report(QStringLiteral("%1 after a double click on its top: %2")
               .arg(name, box->size() == before && !box->isMaximized() ? "as before" : "changed"));
}

// The processor time this process has used, in clock ticks of
// /proc/PID/stat (user and system time, all threads).
long long processorTicks() {
    std::ifstream file("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may
    // hold spaces: state is the third field, utime the 14th, stime the 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

// Once what the window shows has changed (the repaint done), how much of a
// core the game takes over two seconds of its own loop with nothing to do:
// an idle game takes none, one that keeps repainting itself a whole core.
void reportIdle(HWND window, const QString &after, const QString &shown) {
    waitFor([&] { return hashOf(winapi::testing::clientImage(window)) != shown; }, "the repaint " + after);
    // The measure starts once nothing is left to paint, so that it counts
    // what the game does on its own, not the end of the repaint asked for.
    waitFor([window] { return winapi::testing::painted(window); }, "the window painted " + after);
    const long long before = processorTicks();
    QElapsedTimer clock;
    clock.start();
    winapi::testing::processEvents(2000);
    const double used = double(processorTicks() - before) / double(sysconf(_SC_CLK_TCK));
    report(QStringLiteral("idle %1: %2 % of a core").arg(after).arg(100.0 * used * 1000.0 / double(clock.elapsed()), 0, 'f', 1));
}

QWidget *modalBox() {
    QWidget *box = QApplication::activeModalWidget();
    if (!box) fail("no modal box is open");
    return box;
}

void play() {
    waitFor([] { return winapi::testing::windows().size() == 1; }, "the main window");
    const HWND window = winapi::testing::windows().front();
    QWindow *frame = nullptr;
    waitFor(
        [&frame] {
            for (QWindow *shown : QGuiApplication::topLevelWindows())
                if (shown->isExposed()) frame = shown;
            return frame != nullptr;
        },
        "the main window on screen");
    QWidget *top = nullptr;
    for (QWidget *shown : QApplication::topLevelWidgets())
        if (shown->windowHandle() == frame) top = shown;
    if (!top) fail("the main window has no widget");
    waitForFrame(top, "the main window drawn on screen");
    RECT client;
    GetClientRect(window, &client);
    report(QStringLiteral("started: client %1 x %2").arg(client.right).arg(client.bottom));
    const QString shown = hashOf(paintedImage(window));
    report("client image: " + shown);
    describeIcon("main window", frame);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QMargins decoration = frame->frameMargins();
        report(QStringLiteral("main window wayland decoration: top %1, left %2, right %3, bottom %4")
                   .arg(decoration.top())
                   .arg(decoration.left())
                   .arg(decoration.right())
                   .arg(decoration.bottom()));
        screenshot(QStringLiteral("main window"));
    }

    // Block 1 (column 1, row 1) goes left into the free cell: cells of 48
    // pixels from (26, 31) at this client size.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(98, 103));
    for (int x = 90; x >= 50; x -= 8) SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 103));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(50, 103));
    report(QStringLiteral("moved: modified %1").arg(modified));
    reportIdle(window, "after the move", shown);
    // The first arrow key shows the keyboard's cursor and moves nothing.
    const QString moved = hashOf(winapi::testing::clientImage(window));
    SendMessageA(window, WM_KEYDOWN, VK_LEFT, 0);
    reportIdle(window, "after an arrow key", moved);
    // What the window holds now, the move and the cursor drawn.
    report("client image after the move: " + hashOf(winapi::testing::clientImage(window)));

    // The first menu of the bar, opened: a pop-up, no window the desktop shows.
    QMenu *menu = nullptr;
    if (auto *bar = top->findChild<QMenuBar *>()) menu = bar->actions().value(0)->menu();
    if (!menu) fail("the main window has no menu");
    menu->popup(frame->geometry().topLeft() + QPoint(10, 30));
    waitFor([menu] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }, "the menu on screen");
    describeIcon("menu", menu->windowHandle());
    menu->hide();

    winapi::testing::scriptDialog([](HWND dialog) {
        showBox("about", modalBox());
        winapi::testing::clickButton(dialog, IDOK);
        report(winapi::testing::isDialogOpen(dialog) ? "about: still open" : "about: closed with Ok");
    });
    winapi::testing::chooseMenuItem(window, IDM_ABOUT);
    // The box has closed: a key pressed at once reaches the main window
    // (its first arrow shows the cursor). On X11 a real key is pressed;
    // the headless compositor has no keyboard to press one on.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QString before = hashOf(winapi::testing::clientImage(window));
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Right")}) != 0)
            fail("xdotool could not press a key");
        waitFor([window, &before] { return hashOf(winapi::testing::clientImage(window)) != before; },
                "the key pressed after the About box");
        report("about: the key pressed after it reached the window");
    }

    // The close asks the save question in a real message box, answered No.
    QTimer::singleShot(0, [] {
        waitFor([] { return QApplication::activeModalWidget() != nullptr; }, "the save question");
        auto *box = qobject_cast<QMessageBox *>(modalBox());
        if (!box) fail("the modal box is no message box");
        report("asked: " + box->text());
        showBox("question", box);
        box->button(QMessageBox::No)->click();
    });
    frame->close();
}

// Runs once the game's QApplication exists, before its WinMain: the script
// then starts in the game's message loop.
void startScript() { QTimer::singleShot(0, play); }
Q_COREAPP_STARTUP_FUNCTION(startScript)

}  // namespace
