// QIcon's own engine decodes every file added to it at once (and converts
// the large ones on Qt's pool threads); this one reads a file only when its
// size is wanted, and keeps nothing.
#include "sized_icon.h"

#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <map>

namespace winapi {

namespace {

const int largestWindowIcon = 128;

class SizedIconEngine : public QIconEngine {
public:
    explicit SizedIconEngine(std::map<int, QString> files) : files_(std::move(files)) {}

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int side = choose(size);
        return QSize(side, side).boundedTo(size);
    }
    // Read anew at each request (a window's creation, rarely more), kept in
    // the format the file gives: converting a large picture would start
    // Qt's pool threads, and X11 takes the icon in that format anyway. A
    // size between the files' (at a fractional screen scale) is scaled
    // premultiplied, the format Qt's smooth scaling works in at once: from
    // any other, Qt transforms it by painting, on its pool threads.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
        if (size.isEmpty() || files_.empty()) return QPixmap();
        QImage picture(files_.at(choose(size)));
        if (!picture.isNull() && picture.size() != size)
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .scaled(size.boundedTo(picture.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(std::move(picture), Qt::NoFormatConversion);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    // The sizes offered for a window's icon. X11 reads every size offered
    // into each window's _NET_WM_ICON as the window is made, and panels and
    // task switchers draw 128 pixels at most; the larger files serve only
    // what asks for them by size.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto &file : files_)
            if (file.first <= largestWindowIcon || sizes.isEmpty()) sizes.append(QSize(file.first, file.first));
        return sizes;
    }
    bool isNull() override { return files_.empty(); }
    QIconEngine *clone() const override { return new SizedIconEngine(*this); }
    QString key() const override { return QStringLiteral("SizedIconEngine"); }

private:
    // The smallest file at least as large as asked for, or the largest.
    int choose(const QSize &size) const {
        const int wanted = std::max(size.width(), size.height());
        auto it = files_.lower_bound(wanted);
        return it != files_.end() ? it->first : files_.rbegin()->first;
    }

    std::map<int, QString> files_;  // by size
};

}  // namespace

QIcon sizedIcon(const QString &folder) {
    std::map<int, QString> files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        bool number = false;
        const int side = name.chopped(4).toInt(&number);
        if (number && side > 0) files.emplace(side, folder + u'/' + name);
    }
    if (files.empty()) return QIcon();
    return QIcon(new SizedIconEngine(std::move(files)));
}

}  // namespace winapi
