// Draws Ruvo's picture of the key piece (res/ruvo.bmp) and the program icon
// (res/ruvo.ico). The output depends on nothing but this file, so running it
// again gives the committed bytes:
//
//     ruvo-art OUTPUT_DIR
//
// The picture is a key drawn as a black outline on white inside a thin frame;
// the icon shows the first start position in miniature with a small key on
// the key piece.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes &out, unsigned value) {
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}
void put32(Bytes &out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// ---- The key, as a signed distance field ------------------------------------
// Negative inside the key's silhouette, positive outside, in picture pixels.

struct Point {
    double x, y;
};

double length(double x, double y) { return std::sqrt(x * x + y * y); }

double circle(Point p, Point centre, double radius) { return length(p.x - centre.x, p.y - centre.y) - radius; }

// An axis-aligned box from (x0, y0) to (x1, y1) with rounded corners.
double box(Point p, double x0, double y0, double x1, double y1, double rounding = 0) {
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double hx = (x1 - x0) / 2 - rounding, hy = (y1 - y0) / 2 - rounding;
    double dx = std::fabs(p.x - cx) - hx, dy = std::fabs(p.y - cy) - hy;
    double outside = length(std::fmax(dx, 0.0), std::fmax(dy, 0.0));
    double inside = std::fmin(std::fmax(dx, dy), 0.0);
    return outside + inside - rounding;
}

double unite(double a, double b) { return std::fmin(a, b); }
double cut(double a, double b) { return std::fmax(a, -b); }

// The key lies along the u axis: the bow round the origin, the shaft to the
// right, the bit hanging below the shaft (positive v) near its end.
double keyShape(Point k) {
    // The bow: a ring with a four-leafed opening.
    double bow = circle(k, {0, 0}, 27);
    double leaves = circle(k, {0, -6.5}, 6);
    leaves = unite(leaves, circle(k, {0, 6.5}, 6));
    leaves = unite(leaves, circle(k, {-6.5, 0}, 6));
    leaves = unite(leaves, circle(k, {6.5, 0}, 6));
    bow = cut(bow, leaves);

    double collar = box(k, 30, -12, 40, 12, 3);
    double shaft = box(k, 20, -6.5, 112, 6.5, 6.5);

    // The bit: two notches cut into it leave three teeth.
    double bit = box(k, 72, 0, 108, 32, 2);
    bit = cut(bit, box(k, 80, 19, 90, 40));
    bit = cut(bit, box(k, 98, 24, 112, 40));

    return unite(unite(bow, collar), unite(shaft, bit));
}

// ---- The picture: 150 x 150, 1 bit per pixel ---------------------------------

constexpr int pictureSize = 150;

bool pictureIsBlack(int x, int y) {
    const int border = 2;
    if (x < border || y < border || x >= pictureSize - border || y >= pictureSize - border) return true;

    // The key runs diagonally from the upper left to the lower right, a
    // little enlarged to fill the picture.
    const double c = std::sqrt(0.5), scale = 1.04;
    Point p{(x + 0.5 - 75) / scale, (y + 0.5 - 75) / scale};
    Point k{(p.x + p.y) * c + 43, (p.y - p.x) * c + 4};
    // Its outline, and an engraved ring inside the bow.
    double outline = std::fabs(keyShape(k)) * scale;
    double ring = std::fabs(circle(k, {0, 0}, 19.5)) * scale;
    return outline <= 1.6 || ring <= 0.75;
}

Bytes makePicture() {
    const int rowBytes = (pictureSize + 31) / 32 * 4;
    Bytes bits;
    for (int y = pictureSize - 1; y >= 0; --y) {  // bottom-up
        for (int byte = 0; byte < rowBytes; ++byte) {
            std::uint8_t value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int x = byte * 8 + bit;
                // Index 0 is black, 1 white; the padding stays 0.
                if (x < pictureSize && !pictureIsBlack(x, y)) value |= 0x80 >> bit;
            }
            bits.push_back(value);
        }
    }

    Bytes file;
    const std::uint32_t headerSize = 14 + 40 + 2 * 4;
    file.push_back('B');
    file.push_back('M');
    put32(file, headerSize + bits.size());
    put32(file, 0);
    put32(file, headerSize);
    put32(file, 40);
    put32(file, pictureSize);
    put32(file, pictureSize);
    put16(file, 1);
    put16(file, 1);
    put32(file, 0);  // BI_RGB
    put32(file, bits.size());
    put32(file, 3780);  // 96 dpi
    put32(file, 3780);
    put32(file, 2);
    put32(file, 2);
    put32(file, 0x00000000);  // black
    put32(file, 0x00ffffff);  // white
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

// ---- The icon ------------------------------------------------------------------

// The sixteen colours of the standard palette, as 0xRRGGBB.
const std::uint32_t palette16[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
    0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};
enum Colour { Black = 0, DarkGrey = 8, White = 15 };

// An image in palette indices, row 0 on top.
struct Image {
    int width, height;
    std::vector<int> pixels;
    Image(int width, int height, int fill) : width(width), height(height), pixels(width * height, fill) {}
    void set(int x, int y, int colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = colour;
    }
    int at(int x, int y) const { return pixels[y * width + x]; }
    void fill(int x0, int y0, int x1, int y1, int colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, colour);
    }
};

// The first start position: x, y, width, height of the ten blocks; the key piece is 6.
struct Block {
    int x, y, width, height;
};
const Block setup1[10] = {
    {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1}, {1, 0, 2, 1}, {3, 0, 2, 1},
    {2, 1, 1, 2}, {3, 1, 2, 2}, {0, 3, 1, 1}, {1, 3, 2, 1}, {3, 3, 2, 1},
};
constexpr int keyPiece = 6;

// Small versions of the picture's key for the key piece of the icon: the
// bow, the shaft and the bit's teeth, for 11 x 11 and 5 x 5 pixel blocks.
struct Mark {
    int size;
    const char *rows[9];
};
const Mark smallKey = {9, {
    ".##......",
    "#..#.....",
    "#..#.....",
    ".##.#....",
    "....##...",
    ".....##..",
    "....#.##.",
    ".....#.##",
    "......#..",
}};
const Mark tinyKey = {3, {
    "##.",
    "##.",
    "..#",
}};

// The board in miniature: cells of `cell` pixels, blocks separated by one
// black pixel, in a frame (unless black) with the exit opening on the left
// of rows 1 and 2; the key piece carries the mark.
Image drawBoard(int size, int cell, int frame, const Mark &mark) {
    Image image(size, size, Black);
    const int boardWidth = 5 * cell, boardHeight = 4 * cell;
    const int left = (size - boardWidth) / 2, top = (size - boardHeight) / 2;
    if (frame != Black) {
        image.fill(left - 1, top - 1, left + boardWidth + 1, top, frame);
        image.fill(left - 1, top + boardHeight, left + boardWidth + 1, top + boardHeight + 1, frame);
        image.fill(left + boardWidth, top - 1, left + boardWidth + 1, top + boardHeight + 1, frame);
        image.fill(left - 1, top - 1, left, top + cell, frame);
        image.fill(left - 1, top + 3 * cell, left, top + boardHeight + 1, frame);
    }
    for (int i = 0; i < 10; ++i) {
        const Block &b = setup1[i];
        int x0 = left + b.x * cell, y0 = top + b.y * cell;
        image.fill(x0, y0, x0 + b.width * cell - 1, y0 + b.height * cell - 1, White);
        if (i != keyPiece) continue;
        const int inset = (2 * cell - 1 - mark.size) / 2;
        for (int y = 0; y < mark.size; ++y)
            for (int x = 0; x < mark.size; ++x)
                if (mark.rows[y][x] == '#') image.set(x0 + inset + x, y0 + inset + y, Black);
    }
    return image;
}

// One image of an icon file: BITMAPINFOHEADER, colour table, XOR bits, AND mask.
Bytes iconImage(const Image &image, int bitsPerPixel) {
    const int colours = 1 << bitsPerPixel;
    const int xorRow = (image.width * bitsPerPixel + 31) / 32 * 4;
    const int andRow = (image.width + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, image.width);
    put32(out, image.height * 2);
    put16(out, 1);
    put16(out, bitsPerPixel);
    put32(out, 0);
    put32(out, (xorRow + andRow) * image.height);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int i = 0; i < colours; ++i) put32(out, bitsPerPixel == 1 ? (i ? 0xffffff : 0) : palette16[i]);
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(xorRow, 0);
        for (int x = 0; x < image.width; ++x) {
            int index = image.at(x, y);
            if (bitsPerPixel == 1) index = index == White ? 1 : 0;
            int bit = x * bitsPerPixel;
            row[bit / 8] |= index << (8 - bitsPerPixel - bit % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // Every pixel is opaque: the AND mask is all zero.
    out.insert(out.end(), andRow * image.height, 0);
    return out;
}

Bytes makeIcon() {
    struct Entry {
        Image image;
        int bitsPerPixel;
    };
    const Entry entries[] = {
        {drawBoard(32, 6, DarkGrey, smallKey), 4},
        {drawBoard(16, 3, DarkGrey, tinyKey), 4},
        {drawBoard(32, 6, Black, smallKey), 1},
    };
    std::vector<Bytes> images;
    for (const Entry &e : entries) images.push_back(iconImage(e.image, e.bitsPerPixel));

    Bytes file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, images.size());
    std::uint32_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        const Entry &e = entries[i];
        file.push_back(e.image.width);
        file.push_back(e.image.height);
        file.push_back(1 << e.bitsPerPixel);
        file.push_back(0);
        put16(file, 1);
        put16(file, e.bitsPerPixel);
        put32(file, images[i].size());
        put32(file, offset);
        offset += images[i].size();
    }
    for (const Bytes &image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

bool writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return bool(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: ruvo-art OUTPUT_DIR\n";
        return 2;
    }
    std::string dir = argv[1];
    if (!writeFile(dir + "/ruvo.bmp", makePicture()) || !writeFile(dir + "/ruvo.ico", makeIcon())) {
        std::cerr << "ruvo-art: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
