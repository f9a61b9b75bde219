// A program that leaks, or does not, in one way chosen by its argument. Under the leak checker of
// sanitizer builds it shows which leaks the suppressions hide and which they leave failing.
//   plain         the program forgets a block it allocated itself
//   via-qt        the program's own object, allocated in a callback that Qt's event loop runs
//   fc-pattern    the program asks fontconfig for a pattern it owns and never destroys it
//   fonts FILE    the program registers a font from memory as the app does, and Qt lays out and
//                 draws text that needs fallback fonts, so Qt's font database and fontconfig fill
//                 their process-long caches; the program itself frees all it allocated
#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Where a leaked pointer is held until the holder forgets it; volatile so that the store and the
// overwrite both happen.
void* volatile held = nullptr;

// The allocations happen on a thread of their own that has ended before the leak check, so that
// no copy of the pointer is left in a register or on a stack the checker scans.
template <typename F>
void on_own_thread(F f) {
    std::thread(f).join();
}

[[gnu::noinline]] void leak_plain() {
    auto* block = new char[4096];
    std::memset(block, 1, 4096);
    held = block;
    held = nullptr;
}

[[gnu::noinline]] void leak_via_qt() {
    int argc = 1;
    char name[] = "leak_probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app] {
        held = new QObject;  // no parent: nobody deletes it
        held = nullptr;
        app.quit();
    });
    app.exec();
}

[[gnu::noinline]] void leak_fc_pattern() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Sans:weight=bold"));
    held = pattern;
    held = nullptr;
}

int draw_fonts(int argc, char** argv) {
    // Never destroyed, as in the app: at exit Qt's font database lets go of fontconfig's memory
    // without freeing it.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    QFile file(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    const int id = file.open(QIODevice::ReadOnly) ? QFontDatabase::addApplicationFontFromData(file.readAll()) : -1;
    if (id < 0) {
        std::fprintf(stderr, "leak_probe: no font to register\n");
        return 3;
    }
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(QFont(family, 14));
        painter.drawText(10, 30, QStringLiteral("leak probe 누수 確認 ทดสอบ"));
    }
    const QFontMetrics metrics(QFont(family, 12));
    std::printf("fonts drawn, width %d\n", metrics.horizontalAdvance(QStringLiteral("probe")));
    std::fflush(stdout);  // the leak report ends the program before stdio would be flushed
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "plain") == 0) {
        on_own_thread(leak_plain);
    } else if (std::strcmp(mode, "via-qt") == 0) {
        on_own_thread(leak_via_qt);
    } else if (std::strcmp(mode, "fc-pattern") == 0) {
        on_own_thread(leak_fc_pattern);
    } else if (std::strcmp(mode, "fonts") == 0) {
        return draw_fonts(argc, argv);
    } else {
        std::fprintf(stderr, "usage: leak_probe plain|via-qt|fc-pattern|fonts FILE\n");
        return 2;
    }
    std::printf("%s done\n", mode);
    std::fflush(stdout);
    return 0;
}
