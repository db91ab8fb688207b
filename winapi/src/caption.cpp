// The title bar the boxes of fixed size draw themselves on Wayland.
#include "caption.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace winapi {

namespace {

// The toolkit's decoration on Wayland, which the main windows carry: a bar
// of 30 pixels in the window's own colour, the window's icon of 22 pixels
// at the left, 4 from the top, the title in the middle at 14 pixels, the
// close button's cross in an 18-pixel square 8 pixels from the window's
// right edge, and a frame of 3 pixels; title and cross in the text colour
// while the window is active, in the disabled text colour while it is not.
constexpr int kHeight = 30;
constexpr int kFrame = 3;
constexpr int kSpacing = 5;
constexpr int kIcon = 22;
constexpr int kIconTop = 4;
constexpr int kButton = 18;
constexpr int kButtonsRight = 8;
constexpr int kTitlePixels = 14;

QColor decorationText(const QWidget *box) {
    return box->palette().color(box->isActiveWindow() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

// The close button: the decoration's cross, no frame and no highlight.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("close"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(decorationText(window()));
        pen.setWidth(2);
        painter.setPen(pen);
        const QRectF square(rect());
        const qreal cross = square.height() / 2.3;
        const QRectF lines(square.center() - QPointF(cross / 2, cross / 2), QSizeF(cross, cross));
        painter.drawLine(lines.topLeft(), lines.bottomRight());
        painter.drawLine(lines.bottomLeft(), lines.topRight());
    }
};

class Caption : public QWidget {
public:
    explicit Caption(QWidget *box) : QWidget(box) {
        setObjectName(QStringLiteral("caption"));
        if (box->windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
            close_ = new CloseButton(this);
            QObject::connect(close_, &QAbstractButton::clicked, box, &QWidget::close);
        }
        box->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            update();
            break;
        case QEvent::ActivationChange:
            update();
            if (close_) close_->update();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
        const QWidget *box = parentWidget();
        const QIcon icon = box->windowIcon();
        if (!icon.isNull()) icon.paint(&painter, QRect(kFrame + kSpacing, kIconTop, kIcon, kIcon));
        // The title is centred on the whole bar, cut off where the icon and
        // the buttons are.
        QFont title = QGuiApplication::font();
        title.setPixelSize(kTitlePixels);
        painter.setFont(title);
        painter.setPen(decorationText(box));
        const int left = kFrame + kSpacing + kIcon + kSpacing;
        const int right = width() - kButtonsRight - kButton - kSpacing;
        painter.setClipRect(QRect(left, 0, std::max(0, right - left), kHeight));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, box->windowTitle());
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
        if (close_)
            close_->setGeometry(width() - kButtonsRight - kButton, (kHeight - kButton) / 2, kButton, kButton);
    }

    QAbstractButton *close_ = nullptr;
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
}

}  // namespace winapi
