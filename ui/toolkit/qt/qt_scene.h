// One frame's view of the item trees: every item reached by walking the trees in drawing order,
// with its rectangle in window coordinates, the clip of the scroll areas around it, the opacity of
// the opacity items around it and the entry that encloses it. Painting, hit testing, focus, key
// delivery and accessibility all read the same list. Entries point into tree storage: a scene is
// only valid until the next property write that may drop a tree, so it is rebuilt for each use.
#pragma once

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QTextLayout>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/item_tree.h"

class QPainter;

namespace mirevox::ui::qt {

class QtTextMeasurer;

struct SceneEntry {
    TreeObject* tree = nullptr;
    std::uint32_t node = 0;
    ItemPointer item;
    QRectF rect;  // window coordinates, logical pixels
    QRectF clip;  // what the enclosing scroll areas (and the window) leave visible
    float opacity = 1;
    int parent = -1;          // index of the enclosing entry; -1 for a root
    std::uint64_t popup = 0;  // id of the popup this entry belongs to; 0 for the window's content
};

struct Scene {
    std::vector<SceneEntry> entries;

    // Appends the items of a tree from its root (node 0), placed at `origin`.
    void add_tree(TreeObject* tree, QPointF origin, const QRectF& clip, std::uint64_t popup);
    // The entry of an item, or -1.
    int find(const TreeObject* tree, std::uint32_t node) const;
    // Topmost entry under `pos` (visible through its clip) for which `accept(entry)` holds, or -1.
    template <class F>
    int topmost(QPointF pos, F&& accept) const {
        for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
            const SceneEntry& e = entries[static_cast<std::size_t>(i)];
            if (e.rect.contains(pos) && e.clip.contains(pos) && accept(e)) return i;
        }
        return -1;
    }
};

// Caches of rendered images and shadows, shared by the windows of the UI thread.
struct PaintContext {
    std::string font_family;
    qreal device_pixel_ratio = 1;
    const SceneEntry* focused = nullptr;  // the focused text input, drawn with its caret
    QRectF area;                          // the part of the window being painted
    QtTextMeasurer* measurer = nullptr;   // the window's: texts it shaped are drawn from its layouts
};

// Whether an entry puts anything on the screen (containers, pointer areas and key scopes do not;
// nor does an item that is transparent, has no finite size or lies outside its clip).
bool draws(const SceneEntry& e);
// The window area an entry that draws can touch (shadows reach past their item by their blur
// and offsets, an elided line past its height), within its clip; a repaint of that area redraws
// all of it. Reads the few properties that decide it.
QRectF paint_bounds(const SceneEntry& e);
// Fills a rectangle with rounded corners. A shape filled again and again at the same place within
// the pixel grid (a meter's track, a button, a row's marker) is rasterized once and its pixels
// drawn from then on: for a small shape the rasterizer's setup is most of the cost of filling it,
// and the kept pixels blend into exactly the pixels the path's fill gives.
void fill_rounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
// How many times a shape was drawn from kept pixels (for the tests).
std::size_t kept_shape_draws();
// Paints one entry that draws, within the painter's clip and the entry's own.
void paint_entry(QPainter& painter, const SceneEntry& e, const PaintContext& ctx);
// Where a text item drawn at `rect` looks different showing `now` than it did showing `before`,
// all else the same: from the word its text changes in, that word's line and every line after
// it (nothing when what shows is the same). Nothing to tell when the text is placed by its width,
// elided, set as even figures or holds right-to-left writing, or when the lines before that word
// changed: then all of it may have.
std::optional<std::vector<QRectF>> text_change_areas(const TextItem& t, bool wrap, const QRectF& rect,
                                                     const std::string& before, const std::string& now,
                                                     const std::string& family, QtTextMeasurer* measurer);
// Whether painting `e` alone decides every pixel of `area` (whole logical pixels, painted at a
// whole device pixel ratio): an opaque rectangle, wholly visible, that covers the area with whole
// pixels (a rounded one away from its corners and border). What is painted before it there is
// hidden.
bool covers_opaquely(const SceneEntry& e, const QRect& area);
// The whole pixels (logical, painted at a whole device pixel ratio) that painting `e` sets
// whatever lies under them: those of an opaque square rectangle, wholly visible, inside it and its
// clip. Empty for anything else.
QRect opaque_pixels(const SceneEntry& e);
// The whole pixels inside a rectangle (logical pixels); empty when it holds none.
QRect whole_pixels_in(const QRectF& r);
// Whether `e` paints one colour over the whole of `area` (whole logical pixels) and nothing else
// there: a filled rectangle whose edges, rounded corners and border all lie outside the area.
// With `opaque`, the colour also hides what lies under it. Content moved under such a fill, or
// over it, keeps its pixels.
bool plain_over(const SceneEntry& e, const QRect& area, bool opaque);
// Where a scroll area's content stands against its top-left corner.
QPointF scroll_offset(const ScrollAreaItem& s);
// The values painting an item reads (besides its place and the frame's font family): equal prints
// paint equal pixels. Taking one reads all of them.
struct PaintPrint {
    std::string text;  // what shows of a text (`shown_part`), which stands for all of it
    std::array<std::uint64_t, 7> values{};
    bool operator==(const PaintPrint&) const = default;
};
// None for kinds whose painting reads more (text inputs, images, shadows): those repaint on any
// change of what they read.
std::optional<PaintPrint> paint_print(const ItemPointer& item);
// Where a rectangle entry that was drawn at `before` looks different now that only its width
// changed (a bar that grows or shrinks from its left end, a level meter's fill): from its
// narrower right end, less its corners and border, to its wider one. Nothing when anything else
// moved or a width reaches into its corners (which then change too).
std::optional<QRectF> resized_area(const SceneEntry& e, const QRectF& before);

// Image of `source` (resource path, or an inline SVG document) at size w x h, tinted when
// `tint` is not 0 (alpha in the top byte), at the given device-pixel ratio. Null when it cannot
// be read.
QImage image_for(const std::string& source, QSizeF size, std::uint32_t tint, int fit, qreal dpr);

// The one line of a text input as drawn: its text (or bullets) with the input-method pre-edit at
// the caret, scrolled so that the caret stays visible. Of a long text only the part around the
// caret is laid out.
class InputLine {
public:
    InputLine(const TextInputItem& input, const std::string& family, const QRectF& rect);
    // Window x of the caret, or of a byte offset of the text.
    qreal caret_x() const { return x_of_shown(shown_caret_); }
    qreal x_of(int byte) const;
    // Byte offset of the text nearest to window x.
    int byte_at(qreal x) const;
    QRectF caret_rect() const;
    void draw(QPainter& p, const TextInputItem& input, bool focused) const;

private:
    qreal x_of_shown(int pos) const;
    int to_shown(int byte) const;
    std::string text_;
    bool password_;
    QString shown_;
    int caret_ = 0;        // byte offset of the caret in the text
    int shown_caret_ = 0;  // UTF-16 position of the caret in the shown line, after the pre-edit
    int first_ = 0;        // where the part laid out (`shown_`) starts in the shown line
    int preedit_start_ = 0;
    int preedit_length_ = 0;
    QTextLayout layout_;
    QRectF rect_;
    qreal top_ = 0;
    qreal shift_ = 0;
};

// Text a text input shows: its text, or one bullet per character in password mode.
QString shown_input_text(const std::string& text, bool password);
// UTF-16 position in `text` of a UTF-8 byte offset (clamped to the text), and back.
int utf16_position(const std::string& text, int byte_offset);
int byte_offset(const std::string& text, int utf16_pos);
// Offsets in the text as shown (a password as one mask per character) and back to byte offsets.
int shown_offset(const std::string& text, bool password, int byte);
int byte_of_shown(const std::string& text, bool password, int shown);

}  // namespace mirevox::ui::qt
