// The title bar the boxes of fixed size draw themselves on Wayland.
#include "caption.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace winapi {

namespace {

constexpr int kHeight = 30;  // as tall as the toolkit's own title bar

class Caption : public QWidget {
public:
    explicit Caption(QWidget *box) : QWidget(box) {
        setObjectName(QStringLiteral("caption"));
        if (box->windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
            close_ = new QToolButton(this);
            close_->setObjectName(QStringLiteral("close"));
            close_->setAutoRaise(true);
            close_->setFocusPolicy(Qt::NoFocus);
            close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
            QObject::connect(close_, &QToolButton::clicked, box, &QWidget::close);
        }
        box->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize) place();
        if (event->type() == QEvent::WindowTitleChange) update();
        return false;
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window).darker(108));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width(), height() - 1);
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(kHeight, 0, -kHeight, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         parentWidget()->windowTitle());
    }

    // A drag on the bar moves the box; the compositor does the moving.
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (event->button() == Qt::LeftButton && window()->windowHandle()) window()->windowHandle()->startSystemMove();
    }
    // A double click, which maximises a window on many desktops, does
    // nothing: the box has one size.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

private:
    void place() {
        setGeometry(0, 0, parentWidget()->width(), kHeight);
        if (close_) close_->setGeometry(width() - kHeight + 3, 3, kHeight - 6, kHeight - 6);
    }

    QToolButton *close_ = nullptr;
};

// A line around the whole box, where the toolkit's decoration had its
// border; it lets every click through.
class Outline : public QWidget {
public:
    explicit Outline(QWidget *box) : QWidget(box) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        box->installEventFilter(this);
        setGeometry(box->rect());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

bool toolkitDecoratesWindows() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

int ownCaptionHeight() { return toolkitDecoratesWindows() ? kHeight : 0; }

void giveOwnCaption(QWidget *box) {
    if (!toolkitDecoratesWindows()) return;
    box->setWindowFlag(Qt::FramelessWindowHint, true);
    if (QLayout *layout = box->layout()) {
        // A laid-out box (a message box) makes room through its margins.
        QMargins margins = box->contentsMargins();
        margins.setTop(margins.top() + kHeight);
        box->setContentsMargins(margins);
        layout->activate();
    } else {
        // A box of placed controls (a dialog from its template) grows by the
        // bar and moves them down.
        for (QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->move(child->x(), child->y() + kHeight);
        box->setFixedSize(box->width(), box->height() + kHeight);
    }
    new Caption(box);
    new Outline(box);
}

}  // namespace winapi
