// What the item trees ask of a window: the context creates window backends; a backend holds the
// root tree, measures texts, shows and closes popups and releases what it cached for a tree.
// The Qt backend (ui/toolkit/qt) and the headless test backend implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "src/records/result.h"
#include "ui/toolkit/item_tree.h"
#include "ui/toolkit/text_measure.h"

namespace mirevox::ui {

enum class PopupClosePolicy : std::uint8_t {
    CloseOnClick,         // any click, once it has been handled; Escape
    CloseOnClickOutside,  // a click outside the popup; Escape
};

struct PopupRequest {
    TreeHandle instance;        // the popup tree; the window drops it when the popup closes
    WeakItem relative_to;       // the item the position is relative to
    std::function<std::pair<float, float>()> position;
    PopupClosePolicy policy = PopupClosePolicy::CloseOnClick;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Makes root the window's content.
    virtual void attach_root(const TreeHandle& root) = 0;
    virtual TextMeasurer& text_measurer() = 0;
    virtual std::string default_font_family() const { return "Pretendard"; }
    // Shows a popup; answers its id (never 0).
    virtual std::uint64_t show_popup(PopupRequest request) = 0;
    // Closes a popup by id; unknown ids are ignored.
    virtual void close_popup(std::uint64_t id) = 0;
    // Gives the keyboard focus to an item (a text input or a key scope); a backend without a
    // keyboard ignores it.
    virtual void set_focus(const WeakItem&) {}
    // Runs `fn` on the UI thread once the work at hand (the update, the frame) is done, after
    // input that is already waiting: a part spreads long work over several turns this way.
    virtual void run_later(std::function<void()> fn) = 0;

    // Releases what the backend cached for a tree's items (text measurements and rendering).
    void unregister_tree(const ItemTreeTable* table, TreeObject* tree) {
        text_cache_.drop_tree(tree);
        release_tree_resources(table, tree);
    }
    TextMeasureCache& text_cache() { return text_cache_; }

protected:
    virtual void release_tree_resources(const ItemTreeTable* table, TreeObject* tree) = 0;

private:
    TextMeasureCache text_cache_;
};

class ToolkitContext {
public:
    virtual ~ToolkitContext() = default;
    virtual Result<std::shared_ptr<WindowBackend>> create_window_backend() = 0;
};

// The toolkit's own style global: the system's colour scheme and accent colour.
struct StyleGlobal {
    Property<int> color_scheme;  // 0 unknown, 1 light, 2 dark
    Property<Brush> accent{Color::rgb(0x2F6BFF)};
};

}  // namespace mirevox::ui
