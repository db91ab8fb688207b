// The desktop icon read size by size from a folder of PNG files: the sizes a
// window is offered, the file each size is drawn from, and no thread of
// Qt's pool started for a size between the files'.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "src/sized_icon.h"

namespace {

// Threads of this process now.
int threads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

class SizedIcon : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Each size its own colour, so a picture tells which file it came from.
        for (const auto &[side, color] : {std::pair{16, Qt::red}, {32, Qt::green}, {48, Qt::blue}, {256, Qt::yellow}}) {
            QImage picture(side, side, QImage::Format_ARGB32);
            picture.fill(color);
            ASSERT_TRUE(picture.save(folder.filePath(QString::number(side) + QStringLiteral(".png"))));
        }
        ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(folder.filePath(QStringLiteral("notes.png"))));
        icon = winapi::sizedIcon(folder.path());
    }

    QTemporaryDir folder;
    QIcon icon;
};

TEST_F(SizedIcon, WindowsAreOfferedTheFilesUpTo128Pixels) {
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    EXPECT_TRUE(winapi::sizedIcon(folder.filePath(QStringLiteral("missing"))).isNull());
}

// A size is drawn from the smallest file at least as large (the largest
// file past them all), scaled down where it lies between two.
TEST_F(SizedIcon, EachSizeComesFromTheNextFileUp) {
    struct Case {
        int side;
        int expectedSide;
        QRgb expected;
    };
    const Case cases[] = {{16, 16, qRgb(255, 0, 0)},  {20, 20, qRgb(0, 255, 0)},   {32, 32, qRgb(0, 255, 0)},
                          {40, 40, qRgb(0, 0, 255)},  {160, 160, qRgb(255, 255, 0)}, {300, 256, qRgb(255, 255, 0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        const QImage drawn = icon.pixmap(QSize(c.side, c.side), 1.0).toImage();
        ASSERT_EQ(drawn.size(), QSize(c.expectedSide, c.expectedSide));
        long long wrong = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) wrong += (drawn.pixel(x, y) | 0xff000000u) != c.expected;
        EXPECT_EQ(wrong, 0);
    }
}

// At a fractional screen scale every window's icon is asked for at sizes
// between the files' (20 pixels for 16 at 1.25): scaling them must not
// start Qt's pool threads, which would stay for half a minute.
TEST_F(SizedIcon, ASizeBetweenTheFilesStartsNoThread) {
    const int before = threads();
    for (int side : {20, 28, 30, 40, 60, 80, 160, 192}) EXPECT_FALSE(icon.pixmap(QSize(side, side), 1.0).isNull());
    EXPECT_EQ(threads(), before);
}

}  // namespace
