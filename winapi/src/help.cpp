// WinHelpA: the help viewer, a window with an HTML browser. "Name.hlp" is
// looked for as name.<language>.html (the user's language first, then the
// other) in help/ beside the executable, then in the program's installed help
// folder (its identity names it relative to the executable).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

#include "identity.h"
#include "internal.h"

namespace winapi {

namespace {

bool germanUser() { return (userLanguage() & 0x3FF) == LANG_GERMAN; }

// The file part of a help file name, which may carry a Windows path.
QString baseName(const QString &helpFile) {
    qsizetype slash = std::max(helpFile.lastIndexOf(u'/'), helpFile.lastIndexOf(u'\\'));
    return helpFile.mid(slash + 1);
}

// Every place the help file may be, in the order they are tried.
QStringList candidates(const QString &helpFile) {
    QString stem = baseName(helpFile);
    qsizetype dot = stem.lastIndexOf(u'.');
    if (dot > 0) stem.truncate(dot);
    stem = stem.toLower();
    if (stem.isEmpty()) return {};
    QString app = QCoreApplication::applicationDirPath();
    QStringList folders = {app + QStringLiteral("/help")};
    if (const char *installed = applicationIdentity().helpFolder; installed[0])
        folders << app + u'/' + QString::fromUtf8(installed);
    const QStringList languages = germanUser() ? QStringList{"de", "en"} : QStringList{"en", "de"};
    QStringList paths;
    for (const QString &language : languages)
        for (const QString &folder : folders)
            paths << QDir::cleanPath(folder + u'/' + stem + u'.' + language + QStringLiteral(".html"));
    return paths;
}

class HelpViewer : public QWidget {
public:
    HelpViewer() {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_QuitOnClose, false);
        giveDesktopIcon(this);
        bool german = germanUser();
        browser_ = new QTextBrowser(this);
        browser_->setOpenExternalLinks(true);
        auto *contents = new QPushButton(german ? QStringLiteral("&Inhalt") : QStringLiteral("&Contents"), this);
        auto *back = new QPushButton(german ? QStringLiteral("&Zurück") : QStringLiteral("&Back"), this);
        // Each button a mnemonic of its own in either language.
        auto *close = new QPushButton(german ? QStringLiteral("&Schließen") : QStringLiteral("Cl&ose"), this);
        connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
        back->setEnabled(false);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        // Esc closes it too, whichever of its parts has the focus.
        connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(contents);
        buttons->addWidget(back);
        buttons->addStretch();
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(browser_);
        layout->addLayout(buttons);
        resize(600, 680);
    }

    // Shows the help file at its contents (its top), or says that it is missing.
    void open(const QString &helpFile) {
        helpFile_ = helpFile;
        file_.clear();
        for (const QString &path : candidates(helpFile))
            if (QFileInfo(path).isFile()) {
                file_ = path;
                break;
            }
        showContents();
    }

    QString file() const { return file_; }
    QString text() const { return browser_->toPlainText(); }

private:
    void showContents() {
        browser_->clearHistory();
        if (file_.isEmpty()) {
            showMissing();
        } else {
            browser_->setSource(QUrl::fromLocalFile(file_));
            QString title = browser_->documentTitle();
            setWindowTitle(title.isEmpty() ? baseName(helpFile_) : title);
        }
        browser_->verticalScrollBar()->setValue(0);
    }

    void showMissing() {
        bool german = germanUser();
        QString name = baseName(helpFile_).toHtmlEscaped();
        QString message = german ? QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.").arg(name)
                                 : QStringLiteral("The help file %1 could not be found.").arg(name);
        QString html = QStringLiteral("<p><b>%1</b></p><p>%2</p><ul>")
                           .arg(message, german ? QStringLiteral("Gesucht wurde:") : QStringLiteral("Looked for:"));
        for (const QString &path : candidates(helpFile_))
            html += QStringLiteral("<li>%1</li>").arg(path.toHtmlEscaped());
        html += QStringLiteral("</ul>");
        browser_->setSource(QUrl());
        browser_->setHtml(html);
        setWindowTitle(german ? QStringLiteral("Hilfe") : QStringLiteral("Help"));
    }

    QTextBrowser *browser_;
    QString helpFile_;
    QString file_;
};

// The viewer each window opened, with the window's widget at that time (so a
// handle used again by a later window does not find an old viewer).
struct Opened {
    QPointer<HelpViewer> viewer;
    QPointer<QWidget> owner;
};

std::map<HWND, Opened> &opened() {
    static std::map<HWND, Opened> viewers;
    return viewers;
}

HelpViewer *viewerOf(HWND window) {
    auto it = opened().find(window);
    if (it == opened().end()) return nullptr;
    const Opened &entry = it->second;
    if (!entry.viewer || !entry.viewer->isVisible() || entry.owner != topLevelWidget(window)) {
        opened().erase(it);
        return nullptr;
    }
    return entry.viewer;
}

}  // namespace

HelpViewerView helpViewerOf(HWND window) {
    HelpViewer *viewer = viewerOf(window);
    if (!viewer) return {};
    return HelpViewerView{viewer, viewer->file(), viewer->text()};
}

void closeHelpViewers() {
    std::map<HWND, Opened> viewers;
    viewers.swap(opened());
    for (auto &[window, entry] : viewers)
        if (entry.viewer) entry.viewer->close();
}

}  // namespace winapi

using namespace winapi;

/* HELP_CONTENTS (and HELP_CONTEXT) opens the help viewer on the file in the
 * user's language at its contents, or raises the viewer this window opened;
 * a missing file is reported in the viewer. HELP_QUIT closes the viewer this
 * window opened. */
BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR /*data*/) {
    switch (command) {
    case HELP_QUIT:
        if (HelpViewer *viewer = viewerOf(window)) viewer->close();
        opened().erase(window);
        return TRUE;
    case HELP_CONTENTS:
    case HELP_CONTEXT: {
        if (!helpFile || !helpFile[0]) return FALSE;
        ensureApplication();
        HelpViewer *viewer = viewerOf(window);
        if (!viewer) {
            viewer = new HelpViewer;
            QWidget *owner = topLevelWidget(window);
            // A small or dense screen may have less room than the viewer would like.
            const QRect place = placeOnScreen(viewer->size(), owner);
            viewer->resize(place.size());
            viewer->move(place.topLeft());
            // The viewer goes with the window that opened it.
            if (owner) QObject::connect(owner, &QObject::destroyed, viewer, &QWidget::close);
            opened()[window] = Opened{viewer, owner};
        }
        viewer->open(QString::fromUtf8(helpFile));
        viewer->show();
        viewer->raise();
        viewer->activateWindow();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

