// DialogBoxParamA: a modal QDialog built from a dialog template, its
// controls placed in dialog units of the template's font, the dialog
// manager's keys turned into commands for the dialog procedure.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <memory>
#include <set>

#include "caption.h"
#include "identity.h"
#include "internal.h"

namespace winapi {

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr DWORD kStaticTypeMask = 0x0000001F;
constexpr DWORD kStaticNoPrefix = 0x00000080;
constexpr DWORD kButtonTypeMask = 0x0000000F;
constexpr WORD kButtonClicked = 0;  // BN_CLICKED
constexpr int kIconSize = 32;

std::set<DialogRecord *> &liveDialogs() {
    static std::set<DialogRecord *> dialogs;
    return dialogs;
}

// The dialog manager's part: Enter, Esc and the close request become commands
// for the dialog procedure; only EndDialog closes the window. A window
// manager that gives the box buttons its template has none of (minimise,
// maximise without WS_SYSMENU and the boxes' styles) finds them doing
// nothing: the box returns to its normal state.
class DialogWindow : public QDialog {
public:
    DialogWindow(DialogRecord &record, QWidget *parent, Qt::WindowFlags flags, DWORD style)
        : QDialog(parent, flags), record_(record), style_(style) {}

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            record_.command(record_.enterCommand(), nullptr);
            break;
        case Qt::Key_Escape:
            record_.command(IDCANCEL, nullptr);
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void closeEvent(QCloseEvent *event) override {
        if (record_.ended) {
            event->accept();
            return;
        }
        event->ignore();
        record_.command(IDCANCEL, nullptr);
    }
    void reject() override {
        if (!record_.ended) record_.command(IDCANCEL, nullptr);
    }
    void changeEvent(QEvent *event) override {
        QDialog::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange) return;
        const bool system = style_ & WS_SYSMENU;
        Qt::WindowStates refused = Qt::WindowFullScreen;
        if (!system || !(style_ & WS_MINIMIZEBOX)) refused |= Qt::WindowMinimized;
        if (!system || !(style_ & WS_MAXIMIZEBOX)) refused |= Qt::WindowMaximized;
        if (windowState() & refused)
            QTimer::singleShot(0, this, [this, refused] { setWindowState(windowState() & ~refused); });
    }

private:
    DialogRecord &record_;
    DWORD style_;
};

}  // namespace

void DialogRecord::command(WORD id, HWND control) {
    procedure(handle(), WM_COMMAND, MAKEWPARAM(id, kButtonClicked), reinterpret_cast<LPARAM>(control));
}

// Enter presses the push button that has the focus, else the default push
// button, else sends IDOK.
WORD DialogRecord::enterCommand() const {
    QWidget *focus = window->focusWidget();
    for (const auto &control : controls)
        if (control->isPushButton && control->widget == focus) return control->id;
    for (const auto &control : controls)
        if (control->isPushButton && (control->style & kButtonTypeMask) == BS_DEFPUSHBUTTON) return control->id;
    return IDOK;
}

namespace {

int mulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

bool isClass(const ResourceName &name, WORD ordinal, const char *text) {
    if (name.isNumber) return name.number == ordinal;
    return QString::fromStdString(name.text).compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// The template's font: the Windows dialog faces map to the application's own
// sans-serif face, other names are asked for by name.
QFont dialogFont(const DialogTemplate &dialog) {
    QFont font = QApplication::font();
    if (!(dialog.style & DS_SETFONT)) return font;
    QString face = QString::fromUtf8(dialog.font.c_str());
    static const QStringList windowsFaces = {"System", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Helv"};
    if (!face.isEmpty() && !windowsFaces.contains(face, Qt::CaseInsensitive))
        font.setFamilies({face, font.family()});
    if (dialog.pointSize > 0) font.setPointSize(dialog.pointSize);
    return font;
}

// A static control's text: & marks a mnemonic (shown underlined on Windows,
// left out here), && stands for a plain &.
QString staticText(const std::string &text, DWORD style) {
    QString source = QString::fromUtf8(text.c_str());
    if (style & kStaticNoPrefix) return source;
    QString out;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'&' && i + 1 < source.size()) ++i;
        else if (source[i] == u'&') continue;
        out += source[i];
    }
    return out;
}

// scale: device pixels per logical pixel of the dialog.
QPixmap iconPixmap(const ResourceName &name, qreal scale) {
    HICON icon = LoadIconA(moduleInstance(),
                           name.isNumber ? MAKEINTRESOURCEA(name.number) : name.text.c_str());
    IconObject *object = iconObject(icon);
    if (!object || object->images.empty()) return {};
    // On a dense screen the program's own icon is drawn from the desktop icon
    // that stands for it, which has the finer sizes, rather than enlarged
    // from its 32 pixels.
    if (scale > 1 && isClassIcon(icon) && !desktopIcon().isNull()) {
        QPixmap fine = desktopIcon().pixmap(QSize(kIconSize, kIconSize), scale);
        if (!fine.isNull()) return fine;
    }
    // The icon's natural size, as Windows draws an SS_ICON static.
    for (const QImage &image : object->images)
        if (image.width() == kIconSize && image.height() == kIconSize) return QPixmap::fromImage(image);
    return QPixmap::fromImage(
        object->images.front().scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget *makeControl(const DialogControl &control, QWidget *parent, ControlRecord &record, qreal scale) {
    if (isClass(control.windowClass, kButtonClass, "BUTTON")) {
        // Every button style is shown as a push button.
        auto *button = new QPushButton(QString::fromUtf8(control.text.text.c_str()), parent);
        button->setAutoDefault(false);
        button->setDefault((control.style & kButtonTypeMask) == BS_DEFPUSHBUTTON);
        button->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        record.isPushButton = true;
        return button;
    }
    auto *label = new QLabel(parent);
    if (isClass(control.windowClass, kStaticClass, "STATIC")) {
        DWORD type = control.style & kStaticTypeMask;
        if (type == SS_ICON) {
            label->setPixmap(iconPixmap(control.text, scale));
            return label;
        }
        label->setText(control.text.isNumber ? QString() : staticText(control.text.text, control.style));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        Qt::Alignment horizontal = type == SS_CENTER  ? Qt::AlignHCenter
                                   : type == SS_RIGHT ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        label->setAlignment(horizontal | Qt::AlignTop);
    }
    // Other classes are not drawn: an empty area keeps the template's place.
    return label;
}

// Where Windows puts a dialog: its template's position counts from the
// corner of the owner's client area (from the screen's without an owner).
QPoint dialogPosition(QPoint position, HWND owner) {
    QWidget *client = clientWidget(owner);
    return client ? client->mapToGlobal(position) : position;
}

void buildDialog(DialogRecord &record, const DialogTemplate &dialog, HWND ownerWindow) {
    QWidget *owner = topLevelWidget(ownerWindow);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    else flags |= Qt::FramelessWindowHint;
    if (dialog.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (dialog.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (dialog.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    auto *window = new DialogWindow(record, owner, flags, dialog.style);
    record.window.reset(window);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(QString::fromUtf8(dialog.caption.c_str()));
    giveDesktopIcon(window);

    // Dialog units: a quarter of the font's average character width across,
    // an eighth of its height down.
    QFont font = dialogFont(dialog);
    window->setFont(font);
    QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;  // the average width, rounded
    int baseY = metrics.height();
    auto rect = [&](short x, short y, short cx, short cy) {
        return QRect(mulDiv(x, baseX, 4), mulDiv(y, baseY, 8), mulDiv(cx, baseX, 4), mulDiv(cy, baseY, 8));
    };
    QRect frame = rect(dialog.x, dialog.y, dialog.cx, dialog.cy);
    QScreen *screen = QGuiApplication::primaryScreen();
    const qreal scale = owner ? windowScale(ownerWindow) : screen ? screen->devicePixelRatio() : 1;
    window->setFixedSize(frame.size());
    if (!(dialog.style & DS_CENTER)) {
        const QPoint at = dialogPosition(frame.topLeft(), ownerWindow);
        window->move(placeOnScreen(frame.size(), owner, &at).topLeft());
    }

    for (const DialogControl &control : dialog.controls) {
        auto entry = std::make_unique<ControlRecord>();
        entry->id = control.id;
        entry->style = control.style;
        QWidget *widget = makeControl(control, window, *entry, scale);
        QRect place = rect(control.x, control.y, control.cx, control.cy);
        if ((control.style & kStaticTypeMask) == SS_ICON && isClass(control.windowClass, kStaticClass, "STATIC"))
            place.setSize(QSize(kIconSize, kIconSize));
        widget->setGeometry(place);
        widget->setVisible(control.style & WS_VISIBLE);
        widget->setEnabled(!(control.style & WS_DISABLED));
        entry->widget = widget;
        if (entry->isPushButton) {
            ControlRecord *self = entry.get();
            QObject::connect(static_cast<QPushButton *>(widget), &QPushButton::clicked,
                             [&record, self] { record.command(self->id, self->handle()); });
        }
        record.controls.push_back(std::move(entry));
    }
    giveOwnCaption(window);
}

void endDialog(DialogRecord &record, INT_PTR result) {
    record.ended = true;
    record.result = result;
    record.window->done(0);
}

}  // namespace

DialogRecord *dialogRecord(HWND dialog) {
    auto *record = reinterpret_cast<DialogRecord *>(dialog);
    return liveDialogs().count(record) ? record : nullptr;
}

void endRunningDialogs() {
    for (DialogRecord *record : liveDialogs())
        if (!record->ended) endDialog(*record, -1);
}

INT_PTR dialogBoxFromTemplate(const DialogTemplate &dialog, HWND owner, DLGPROC procedure, LPARAM param) {
    if (!procedure) return -1;
    ensureApplication();
    ModalScript &state = modalScript();
    std::function<void(HWND)> action;
    if (!state.dialogActions.empty()) {
        action = std::move(state.dialogActions.front());
        state.dialogActions.pop_front();
    } else if (state.unexpected) {
        reportUnexpected("DialogBoxParamA(\"" + dialog.caption + "\")");
        return -1;
    }

    DialogRecord record;
    record.procedure = procedure;
    buildDialog(record, dialog, owner);
    liveDialogs().insert(&record);
    HWND handle = record.handle();

    ControlRecord *firstStop = nullptr;
    for (const auto &control : record.controls)
        if ((control->style & WS_TABSTOP) && !(control->style & WS_DISABLED) && (control->style & WS_VISIBLE)) {
            firstStop = control.get();
            break;
        }
    // A procedure that answers TRUE leaves the focus to the dialog manager.
    HWND focusControl = firstStop ? firstStop->handle() : nullptr;
    INT_PTR setFocus = procedure(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focusControl), param);
    if (!record.ended) {
        if (setFocus && firstStop) firstStop->widget->setFocus(Qt::OtherFocusReason);
        if (action)
            QTimer::singleShot(0, record.window.get(), [&record, &action, handle, &dialog] {
                action(handle);
                if (!record.ended) {
                    reportUnexpected("dialog \"" + dialog.caption + "\" still open after its script");
                    endDialog(record, -1);
                }
            });
        record.window->exec();
        focusAfterBox(owner);
    }
    liveDialogs().erase(&record);
    return record.ended ? record.result : -1;
}

}  // namespace winapi

using namespace winapi;

/* Runs the dialog of the template modally: WM_INITDIALOG with param, then
 * WM_COMMAND for its buttons, Enter (IDOK) and Esc or the close request
 * (IDCANCEL), until the procedure calls EndDialog; returns EndDialog's result,
 * -1 when the template cannot be loaded. */
INT_PTR WINAPI DialogBoxParamA(HINSTANCE /*instance*/, LPCSTR templateName, HWND owner, DLGPROC procedure,
                               LPARAM param) {
    std::optional<DialogTemplate> dialog = loadDialogTemplate(templateName);
    if (!dialog) return -1;
    return dialogBoxFromTemplate(*dialog, owner, procedure, param);
}

/* Ends the dialog once its procedure returns; DialogBoxParamA then returns result. */
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogRecord *record = dialogRecord(dialog);
    if (!record || record->ended) return record != nullptr;
    endDialog(*record, result);
    return TRUE;
}
