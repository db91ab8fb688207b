// MessageBoxA: a real modal QMessageBox with the buttons, icon and answers
// of a Windows message box; a test's script answers it instead.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <sstream>
#include <utility>

#include "caption.h"
#include "identity.h"
#include "internal.h"

namespace winapi {

namespace {

constexpr UINT kButtonsMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kDefaultButtonMask = 0x00000F00;

struct BoxButton {
    int id;
    QMessageBox::StandardButton standard;
};

std::vector<BoxButton> boxButtons(UINT type) {
    switch (type & kButtonsMask) {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNOCANCEL:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    default:
        return {{IDOK, QMessageBox::Ok}};
    }
}

// What Esc and the close button answer: Cancel where there is one, OK for a
// lone OK button; a Yes/No box cannot be dismissed that way (0).
int dismissAnswer(UINT type) {
    std::vector<BoxButton> buttons = boxButtons(type);
    for (const BoxButton &button : buttons)
        if (button.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons.front().id : 0;
}

QString buttonText(int id) {
    bool german = (userLanguage() & 0x3FF) == LANG_GERMAN;
    switch (id) {
    case IDYES:
        return german ? QStringLiteral("&Ja") : QStringLiteral("&Yes");
    case IDNO:
        return german ? QStringLiteral("&Nein") : QStringLiteral("&No");
    case IDCANCEL:
        return german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel");
    default:
        return QStringLiteral("OK");
    }
}

QMessageBox::Icon boxIcon(UINT type) {
    switch (type & kIconMask) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A QMessageBox that, like a Yes/No box on Windows, ignores Esc and the close
// button when it has nothing to dismiss with.
class MessageBoxWindow : public QMessageBox {
public:
    MessageBoxWindow(QWidget *parent, bool dismissable) : QMessageBox(parent), dismissable_(dismissable) {}

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (!dismissable_ && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override {
        if (!dismissable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool dismissable_;
};

int showMessageBox(HWND owner, const QString &text, const QString &caption, UINT type) {
    ensureApplication();
    int dismiss = dismissAnswer(type);
    MessageBoxWindow box(topLevelWidget(owner), dismiss != 0);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.setWindowTitle(caption);
    giveDesktopIcon(&box);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(boxIcon(type));
    if (dismiss == 0) box.setWindowFlags(box.windowFlags() & ~Qt::WindowCloseButtonHint);

    std::vector<BoxButton> buttons = boxButtons(type);
    std::vector<std::pair<QAbstractButton *, int>> answers;
    for (const BoxButton &button : buttons) {
        QPushButton *widget = box.addButton(button.standard);
        widget->setText(buttonText(button.id));
        answers.emplace_back(widget, button.id);
        if (button.id == dismiss) box.setEscapeButton(widget);
    }
    size_t defaultIndex = (type & kDefaultButtonMask) >> 8;
    if (defaultIndex >= answers.size()) defaultIndex = 0;
    box.setDefaultButton(static_cast<QPushButton *>(answers[defaultIndex].first));
    giveOwnCaption(&box);

    box.exec();
    focusAfterBox(owner);
    for (const auto &[widget, id] : answers)
        if (box.clickedButton() == widget) return id;
    return dismiss ? dismiss : answers.back().second;
}

std::string describeBox(const std::string &text, const std::string &caption, UINT type) {
    std::ostringstream out;
    out << "MessageBoxA(\"" << text << "\", \"" << caption << "\", 0x" << std::hex << type << ")";
    return out.str();
}

}  // namespace

}  // namespace winapi

using namespace winapi;

/* Shows a modal box owned by the window and returns the button chosen: IDOK,
 * IDYES, IDNO or IDCANCEL (Esc and the close button answer Cancel where there
 * is one, OK for a lone OK). Text and caption are UTF-8. Timers and paints
 * keep running meanwhile. */
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    ModalScript &state = modalScript();
    if (!state.answers.empty() || state.unexpected) {
        int answer;
        if (!state.answers.empty()) {
            answer = state.answers.front();
            state.answers.pop_front();
            bool possible = false;
            for (const BoxButton &button : boxButtons(type)) possible = possible || button.id == answer;
            if (!possible)
                reportUnexpected(describeBox(body, title, type) + " cannot answer " + std::to_string(answer));
        } else {
            int dismiss = dismissAnswer(type);
            answer = dismiss ? dismiss : IDNO;
            reportUnexpected(describeBox(body, title, type));
        }
        state.shown.push_back(testing::ShownBox{body, title, type, answer});
        return answer;
    }
    return showMessageBox(owner, QString::fromUtf8(body.c_str()), QString::fromUtf8(title.c_str()), type);
}
