// Turns the program's icon file into the PNG sizes a Linux desktop expects.
//
//   ruvo_icon_png ICON.ico OUTDIR SIZE...
//
// writes OUTDIR/SIZE.png for every SIZE. The icon file holds a 32 x 32 and a
// 16 x 16 image in 16 colours and a 32 x 32 monochrome one. A size the file
// holds in colour is taken as it is; every other size is the largest colour
// image scaled by nearest pixel, so the pixel drawing stays crisp and every
// large size shows the same picture (the 16 x 16 one leaves out details).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct IconEntry {
    int index;
    int size;
    int bitCount;
};

// The entries of an icon file's directory, in file order (the order in which
// QImageReader reads the images).
std::vector<IconEntry> readDirectory(const QByteArray &data)
{
    std::vector<IconEntry> entries;
    auto byte = [&](qsizetype at) { return static_cast<unsigned char>(data.at(at)); };
    if (data.size() < 6 || byte(2) != 1 || byte(3) != 0)
        return entries;
    const int count = byte(4) | byte(5) << 8;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        if (at + 16 > data.size())
            break;
        const int width = byte(at) ? byte(at) : 256;
        const int height = byte(at + 1) ? byte(at + 1) : 256;
        const int colours = byte(at + 2);
        int bitCount = byte(at + 6) | byte(at + 7) << 8;
        if (bitCount == 0)
            bitCount = colours == 2 ? 1 : colours == 16 ? 4 : 8;
        if (width == height)
            entries.push_back({i, width, bitCount});
    }
    return entries;
}

QImage readImage(const QString &path, int index)
{
    QImageReader reader(path, "ico");
    if (!reader.jumpToImage(index))
        return {};
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.ico OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString iconPath = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);

    QFile file(iconPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<IconEntry> colourEntries;
    for (const IconEntry &entry : readDirectory(file.readAll()))
        if (entry.bitCount > 1)
            colourEntries.push_back(entry);
    if (colourEntries.empty()) {
        std::fprintf(stderr, "%s: %s holds no square colour image\n", argv[0], argv[1]);
        return 1;
    }
    QDir().mkpath(outDir);

    for (int arg = 3; arg < argc; ++arg) {
        const int size = std::atoi(argv[arg]);
        if (size <= 0) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[arg]);
            return 2;
        }
        const IconEntry *source = nullptr;
        for (const IconEntry &entry : colourEntries)
            if (entry.size == size)
                source = &entry;
        if (!source)
            for (const IconEntry &entry : colourEntries)
                if (!source || entry.size > source->size)
                    source = &entry;

        const QImage image = readImage(iconPath, source->index);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot decode image %d of %s\n", argv[0], source->index, argv[1]);
            return 1;
        }
        const QImage scaled = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString outPath = QStringLiteral("%1/%2.png").arg(outDir).arg(size);
        if (!scaled.save(outPath, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(outPath));
            return 1;
        }
    }
    return 0;
}
