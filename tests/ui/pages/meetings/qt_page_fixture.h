// One meeting page alone in an offscreen Qt window with the embedded fonts: rendered frames,
// pixel probes, and pointer input as the window delivers it. Set MIREVOX_PNG_DIR to keep the
// rendered frames for looking at them.
#pragma once

#include <QtCore/QDir>
#include <QtGui/QImage>

#include <cstdlib>
#include <memory>
#include <string>

#include "ui/frame/app_state.h"
#include "ui/pages/meetings/standalone_host.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::testing {

// A StandalonePage<Page> rendered through the Qt backend. If the Qt context or the window handle
// cannot be made, the constructor stops early and backend stays null, which the destructor checks
// before closing popups.
template <class Page>
struct QtPage {
    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    std::shared_ptr<WindowBackend> backend;
    QSize size;

    explicit QtPage(int width = 964, int height = 740) : size(width, height) {
        auto context = qt::make_context();
        if (!context) return;
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = *context;
        root = create_root<StandalonePage<Page>>(globals);
        auto b = shared_window_handle(*globals);
        if (!b) return;
        backend = *b;
        // Fonts are registered before the first render so that every frame, the first included, is
        // drawn with the embedded fonts.
        qt::register_embedded_fonts();
        render();
    }
    ~QtPage() {
        if (backend) qt().close_all_popups();
    }
    AppState& state() { return *globals->app_state; }
    qt::QtWindowBackend& qt() { return *static_cast<qt::QtWindowBackend*>(backend.get()); }
    Page& page() {
        qt().sync();
        return *static_cast<StandalonePage<Page>*>(root.get())->shown_page();
    }
    QImage render(const char* keep_as = nullptr) {
        QImage img = qt().render(size);
        // A frame is written only when MIREVOX_PNG_DIR is set and a name is given; it is saved
        // there as the name plus ".png".
        if (const char* dir = std::getenv("MIREVOX_PNG_DIR"); dir != nullptr && keep_as != nullptr)
            img.save(QDir(dir).filePath(QString::fromUtf8(keep_as) + ".png"), "PNG");
        return img;
    }
    // Each probe renders a fresh frame and drops the alpha byte, so results compare directly with
    // 0xRRGGBB constants.
    QRgb pixel(int x, int y) { return render().pixel(x, y) & 0xFFFFFF; }
    void click(QPointF at) {
        // The pointer first moves to the point with no button held, so the press and release land
        // where hover state already is.
        qt().pointer_move(at, false);
        qt().pointer_press(at);
        qt().pointer_release(at);
    }
};

// Keeps the low 24 bits so that colours written with an alpha byte compare equal to what pixel()
// returns.
inline QRgb rgb_of(std::uint32_t rrggbb) { return rrggbb & 0xFFFFFF; }

}  // namespace mirevox::ui::testing
