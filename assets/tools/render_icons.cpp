// Build-time tool: renders our SVG drawings to PNG files and packs PNGs into a Windows icon file.
//   render_icons png <in.svg> <size> <out.png>
//   render_icons ico <out.ico> <in1.png> <in2.png> ...   (each PNG square, at most 256 pixels)
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Returns 0 on success and 1 on a bad input or a failed write. The SVG is painted antialiased onto
// a transparent square image, which is then saved as a PNG.
int render_png(const char* in, int size, const char* out) {
    QSvgRenderer svg{QString::fromLocal8Bit(in)};
    // The size comes from atoi, so a non-numeric argument gives 0 and is refused here, as is
    // anything above 1024.
    if (!svg.isValid() || size <= 0 || size > 1024) {
        std::fprintf(stderr, "render_icons: cannot render %s\n", in);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
    }
    // The image is painted premultiplied and converted to straight ARGB32 before the PNG is
    // written.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// Little-endian, as the icon format needs: 0x1234 is appended as the byte 0x34, then 0x12.
void put16(QByteArray& b, unsigned v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
void put32(QByteArray& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// An icon group whose images are stored as PNG (32-bit RGBA).
int write_ico(const char* out, int count, char** pngs) {
    std::vector<QByteArray> data;
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        QFile f(QString::fromLocal8Bit(pngs[i]));
        if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "render_icons: cannot read %s\n", pngs[i]), 1;
        data.push_back(f.readAll());
        QImage img = QImage::fromData(data.back(), "PNG");
        if (img.isNull() || img.width() != img.height() || img.width() > 256)
            return std::fprintf(stderr, "render_icons: %s is not a square PNG up to 256\n", pngs[i]), 1;
        sizes.push_back(img.width());
    }
    QByteArray ico;
    // The icon directory header is a reserved 0, type 1 for an icon, and the image count.
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, static_cast<unsigned>(count));
    // Image data starts after the 6-byte header and one 16-byte entry per image. For example,
    // three images start at 6 + 48 = 54.
    unsigned offset = 6 + 16 * static_cast<unsigned>(count);
    for (int i = 0; i < count; ++i) {
        // A width or height byte of 0 stands for 256, because a single byte holds at most 255.
        unsigned s = sizes[i] == 256 ? 0 : static_cast<unsigned>(sizes[i]);
        ico.append(static_cast<char>(s));
        ico.append(static_cast<char>(s));
        ico.append('\0');  // no palette
        ico.append('\0');
        put16(ico, 1);   // planes
        put16(ico, 32);  // bits per pixel
        // Each entry records the byte length and offset of its PNG, which is appended unchanged
        // below.
        put32(ico, static_cast<unsigned>(data[i].size()));
        put32(ico, offset);
        offset += static_cast<unsigned>(data[i].size());
    }
    for (const QByteArray& d : data) ico.append(d);
    QFile f(QString::fromLocal8Bit(out));
    // A short write counts as a failure, just as a failed open does.
    if (!f.open(QIODevice::WriteOnly) || f.write(ico) != ico.size())
        return std::fprintf(stderr, "render_icons: cannot write %s\n", out), 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "png") == 0) return render_png(argv[2], std::atoi(argv[3]), argv[4]);
    // Requiring argc >= 4 guarantees at least one PNG after the output path.
    if (argc >= 4 && std::strcmp(argv[1], "ico") == 0) return write_ico(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: render_icons png <in.svg> <size> <out.png> | ico <out.ico> <png>...\n");
    return 2;
}
