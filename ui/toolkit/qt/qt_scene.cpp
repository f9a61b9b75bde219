#include "ui/toolkit/qt/qt_scene.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "ui/toolkit/qt/qt_text.h"

namespace mirevox::ui::qt {

namespace {

bool finite_rect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && r.width() > 0 && r.height() > 0 &&
           std::isfinite(r.width()) && std::isfinite(r.height());
}

QColor qcolor(Color c) { return QColor::fromRgba(c.argb); }

float unit_interval(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

template <class Cache>
void limit(Cache& cache) {
    if (cache.size() > 256) cache.clear();
}

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    radius = std::clamp<qreal>(radius, 0, std::min(r.width(), r.height()) / 2);
    if (radius > 0) path.addRoundedRect(r, radius, radius);
    else path.addRect(r);
    return path;
}

// Three box-blur passes over an alpha mask approach a Gaussian; `radius` is each pass's half width.
void box_blur(QImage& mask, int radius) {
    const int w = mask.width(), h = mask.height();
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    // The pixels are reached through one pointer: asking the image for a line per pixel costs
    // more than the blur itself.
    uchar* const bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto px = [&](int i) -> uchar& {
                return horizontal ? bits[j * stride + i] : bits[i * stride + j];
            };
            for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = px(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[static_cast<std::size_t>(i)] : 0;
            for (int i = 0; i < n; ++i) {
                px(i) = static_cast<uchar>(sum / window);
                int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
                if (in < n) sum += line[static_cast<std::size_t>(in)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// The blurred shape of a shadow, `blur` pixels wider on each side than the shape; cached, so only
// the shadow's own bounds are ever blurred.
struct ShadowKey {
    qreal width, height, radius, blur, dpr;
    QRgb color;
    bool operator==(const ShadowKey&) const = default;
};
size_t qHash(const ShadowKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.width, k.height, k.radius, k.blur, k.dpr, k.color);
}

QImage shadow_image(QSizeF size, qreal radius, qreal blur, QRgb color, qreal dpr) {
    static QHash<ShadowKey, QImage> cache;
    const ShadowKey key{size.width(), size.height(), radius, blur, dpr, color};
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const int pad = static_cast<int>(std::ceil(blur * dpr));
    QSize px(static_cast<int>(std::ceil(size.width() * dpr)) + 2 * pad,
             static_cast<int>(std::ceil(size.height() * dpr)) + 2 * pad);
    if (px.width() > 8192 || px.height() > 8192) return {};
    // The shape is drawn where the painter is fast (antialiased filling into an alpha-only image
    // takes milliseconds) and its alpha taken as the mask.
    QImage shape(px, QImage::Format_ARGB32_Premultiplied);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(rounded(QRectF(pad, pad, size.width() * dpr, size.height() * dpr), radius * dpr), Qt::black);
    }
    QImage mask = shape.convertToFormat(QImage::Format_Alpha8);
    box_blur(mask, std::max(1, static_cast<int>(std::lround(blur * dpr / 3))));
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(color));
    {
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    out.setDevicePixelRatio(dpr);
    limit(cache);
    cache.insert(key, out);
    return out;
}

// A rounded shape's pixels as filling its path over a clear surface gives them, for one place of
// the shape within the device pixel grid (the fractions of its position). Each is the shape's
// colour scaled by the pixel's coverage, and drawing it over a surface blends it exactly as the
// fill does: a whole pixel replaces, a partial one is added over what remains of the surface.
struct ShapeKey {
    qreal x_fraction, y_fraction, width, height, radius;
    QRgb color;
    qreal opacity;
    int hints;
    bool operator==(const ShapeKey&) const = default;
};
size_t qHash(const ShapeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.x_fraction, k.y_fraction, k.width, k.height, k.radius, k.color, k.opacity, k.hints);
}

struct KeptShapes {
    QHash<ShapeKey, QImage> images;
    qsizetype bytes = 0;  // of the images, held under a few megabytes
    QSet<ShapeKey> seen;  // filled once: kept from the second time on
    std::size_t draws = 0;  // from kept pixels, ever
};
KeptShapes& kept_shapes_cache() {
    static KeptShapes kept;
    return kept;
}

// Draws the shape from its kept pixels, keeping them at its second use; false when it is to be
// filled as a path (a first use, or a painter or surface the kept pixels do not match).
bool draw_kept_shape(QPainter& p, const QRectF& rect, qreal radius, const QColor& color) {
    constexpr qreal kLargest = 1 << 15;     // pixels: a shape larger than this is not kept
    constexpr qsizetype kBudget = 4 << 20;  // bytes of kept images
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    // Kept pixels are premultiplied; over an opaque surface (a window's backing store is one) they
    // blend as the path's coverage does.
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    if (const QImage::Format f = static_cast<QImage*>(device)->format();
        f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32)
        return false;
    const QTransform& to_device = p.deviceTransform();
    const qreal dx = to_device.dx(), dy = to_device.dy();
    if (to_device.type() > QTransform::TxTranslate || dx != std::floor(dx) || dy != std::floor(dy)) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (!finite_rect(rect) || rect.width() * rect.height() > kLargest) return false;
    // One pixel of margin around the pixels the shape reaches.
    const qreal left = std::floor(rect.x() + dx) - 1, top = std::floor(rect.y() + dy) - 1;
    const ShapeKey key{rect.x() + dx - left, rect.y() + dy - top, rect.width(), rect.height(), radius, color.rgba(),
                       p.opacity(), static_cast<int>(p.renderHints())};
    KeptShapes& kept = kept_shapes_cache();
    auto it = kept.images.constFind(key);
    if (it == kept.images.constEnd()) {
        if (!kept.seen.contains(key)) {
            limit(kept.seen);
            kept.seen.insert(key);
            return false;
        }
        const QSize size(static_cast<int>(std::ceil(rect.right() + dx) - left) + 1,
                         static_cast<int>(std::ceil(rect.bottom() + dy) - top) + 1);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        {
            // The same path, moved by whole pixels: the rasterizer sees the same fractions.
            // A painter's opacity goes into the fill's colour, so the kept pixels carry it and
            // are drawn without it.
            QPainter shape(&image);
            shape.setRenderHints(p.renderHints());
            shape.setOpacity(p.opacity());
            shape.translate(dx - left, dy - top);
            shape.fillPath(rounded(rect, radius), color);
        }
        if (kept.images.size() >= 256 || kept.bytes + image.sizeInBytes() > kBudget) {
            kept.images.clear();
            kept.bytes = 0;
        }
        kept.bytes += image.sizeInBytes();
        it = kept.images.insert(key, image);
    }
    const qreal opacity = p.opacity();
    p.setOpacity(1.0);
    p.drawImage(QPointF(left - dx, top - dy), *it);
    p.setOpacity(opacity);
    ++kept.draws;
    return true;
}

// The part of a rectangle's fill that reaches `area`, when inside a margin around the area it is a
// plain rectangle: the rasterizer walks the whole of a shape, even the rows the clip drops, and a
// page's background is painted under every small change. Every pixel the margin holds has the
// same coverage either way.
std::optional<QRectF> fill_near(const QRectF& rect, qreal radius, const QRectF& area) {
    const QRectF near = area.adjusted(-2, -2, 2, 2);
    if (area.isEmpty() || near.contains(rect)) return std::nullopt;  // the whole shape is painted
    if (radius > 0) {
        // Away from the rounded corners the shape is its rectangle.
        radius = std::min(radius, std::min(rect.width(), rect.height()) / 2);
        const bool between_columns = near.left() >= rect.left() + radius && near.right() <= rect.right() - radius;
        const bool between_rows = near.top() >= rect.top() + radius && near.bottom() <= rect.bottom() - radius;
        if (!between_columns && !between_rows) return std::nullopt;
    }
    return rect.intersected(near);
}

// A plain rectangle. One on whole device pixels covers each of its pixels wholly: a solid fill
// gives the antialiased path's pixels without the rasterizer.
void fill_plain(QPainter& p, const QRectF& rect, const QColor& color) {
    const QTransform& to_device = p.deviceTransform();
    if (to_device.type() <= QTransform::TxScale) {
        const QRectF device = to_device.mapRect(rect);
        if (QRectF(device.toAlignedRect()) == device) {
            p.fillRect(rect, color);
            return;
        }
    }
    p.fillPath(rounded(rect, 0), color);
}

void paint_rectangle(QPainter& p, const RectangleItem& r, const QRectF& rect, const QRectF& area) {
    const Brush bg = r.background.get();
    const Brush border = r.border_color.get();
    const qreal bw = finite_or_zero(r.border_width.get());
    const qreal radius = finite_or_zero(r.border_radius.get());
    if (bg) {
        if (const auto part = border && bw > 0 ? std::nullopt : fill_near(rect, radius, area)) {
            if (!part->isEmpty()) fill_plain(p, *part, qcolor(*bg));
        } else {
            fill_rounded(p, rect, radius, qcolor(*bg));
        }
    }
    if (border && bw > 0) {
        // The border lies inside the rectangle.
        QPainterPath outer = rounded(rect, radius);
        QRectF inner_rect = rect.adjusted(bw, bw, -bw, -bw);
        QPainterPath ring = outer;
        if (inner_rect.width() > 0 && inner_rect.height() > 0)
            ring = outer.subtracted(rounded(inner_rect, std::max<qreal>(0, radius - bw)));
        p.fillPath(ring, qcolor(*border));
    }
}

void paint_shadow(QPainter& p, const DropShadowItem& s, const QRectF& rect, qreal dpr) {
    const Brush color = s.color.get();
    const qreal blur = finite_or_zero(s.blur.get());
    if (!color || blur <= 0) return;  // a shadow without blur shows nothing
    QImage img = shadow_image(rect.size(), finite_or_zero(s.border_radius.get()), blur, color->argb, dpr);
    if (img.isNull()) return;
    const qreal pad = std::ceil(blur * dpr) / dpr;
    p.drawImage(QPointF(rect.x() + finite_or_zero(s.offset_x.get()) - pad,
                        rect.y() + finite_or_zero(s.offset_y.get()) - pad),
                img);
}

// A text laid out as it is drawn: its lines, elided when asked, and their height.
struct LaidOutText {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// Texts are laid out once for what decides their lines (what shows of the text, its font, and the
// width when it wraps or elides), so a frame lays out only the texts it has not drawn before; a
// frame that draws a huge text again neither copies nor reads more of it than what shows.
const LaidOutText& laid_out_text(std::string_view s, const TextStyle& style, bool wrap, bool elide, qreal width,
                                 QtTextMeasurer* measurer) {
    static TextKeyMap<std::unique_ptr<LaidOutText>> cache;
    const qreal line_width = wrap || elide ? width : 0;
    const TextKeyView key{shown_part(s), style.family,
                          {std::bit_cast<std::uint32_t>(style.pixel_size) | std::uint64_t{static_cast<std::uint32_t>(style.weight)} << 32,
                           std::bit_cast<std::uint64_t>(line_width), static_cast<std::uint64_t>(wrap | (elide << 1))}};
    if (auto it = cache.find(key); it != cache.end()) return *it->second;
    auto text = std::make_unique<LaidOutText>();
    // A line that grew was measured just before: its shaping is taken over.
    if (auto laid = elide || measurer == nullptr ? std::nullopt : measurer->take_layout(s, style, wrap ? width : INFINITY)) {
        text->layout = std::move(laid->layout);
        text->height = laid->height;
    } else {
        text->layout = std::make_unique<QTextLayout>();
        const QFont font = font_for(style);
        QString shown = display_text(s);
        // An eliding line shows no more than fits in its width: a text with more is surely elided.
        if (!wrap && elide) shown = first_wide_graphemes(shown, graphemes_wider_than(font, width));
        text->height = lay_out(*text->layout, shown, font, wrap ? width : INFINITY);
        if (!wrap && elide && text->layout->lineCount() > 0 && text->layout->lineAt(0).naturalTextWidth() > width) {
            shown = QFontMetricsF(font).elidedText(shown, Qt::ElideRight, width);
            text->height = lay_out(*text->layout, shown, font, INFINITY);
        }
    }
    if (cache.size() >= 1024) cache.clear();
    return *cache.emplace(TextKey(key), std::move(text)).first->second;
}

// One line of even figures: each piece laid out on its own and drawn in its cell, a digit centred.
void paint_figures(QPainter& p, const std::string& s, const TextStyle& style, const QRectF& rect, qreal hk, qreal vk,
                   QtTextMeasurer* measurer) {
    const auto one_line = [&](std::string_view piece) -> const QTextLayout& {
        return *laid_out_text(piece, style, false, false, 0, measurer).layout;
    };
    const auto advance = [&](std::string_view piece) {
        const QTextLayout& l = one_line(piece);
        return l.lineCount() > 0 ? static_cast<float>(l.lineAt(0).naturalTextWidth()) : 0.0f;
    };
    const std::vector<FigureCell> cells = figure_cells(s, advance);
    const qreal height = laid_out_text(s, style, false, false, 0, measurer).height;
    const qreal x0 = rect.x() + (rect.width() - figures_width(cells)) * hk;
    const qreal y0 = rect.y() + (rect.height() - height) * vk;
    for (const FigureCell& c : cells) {
        const QTextLayout& piece = one_line(std::string_view(s).substr(c.begin, c.end - c.begin));
        if (piece.lineCount() == 0) continue;
        const QTextLine line = piece.lineAt(0);
        line.draw(&p, QPointF(x0 + c.x + (c.width - line.naturalTextWidth()) / 2, y0));
    }
}

// How much of the room left beside a text lies before it: 0 at the top, a half centred, 1 at the bottom.
qreal share_before(VAlign v) { return v == VAlign::Center ? 0.5 : v == VAlign::Bottom ? 1 : 0; }

void paint_text(QPainter& p, const TextItem& t, bool wrap, const QRectF& rect, const std::string& family,
                QtTextMeasurer* measurer) {
    const std::string& s = t.text.get();
    const Brush color = t.color.get();
    if (s.empty() || !color) return;
    const bool elide = t.overflow.get() == Overflow::Elide;
    const TextStyle style{family, t.font_size.get(), t.font_weight.get()};
    const qreal vk = share_before(t.v_align.get());
    const qreal hk = t.h_align.get() == HAlign::Center ? 0.5 : t.h_align.get() == HAlign::Right ? 1 : 0;
    p.save();
    if (!elide) p.setClipRect(rect, Qt::IntersectClip);
    p.setPen(qcolor(*color));
    if (!wrap && !elide && t.even_figures.get()) {
        paint_figures(p, s, style, rect, hk, vk, measurer);
    } else {
        const LaidOutText& text = laid_out_text(s, style, wrap, elide, rect.width(), measurer);
        const qreal y0 = rect.y() + (rect.height() - text.height) * vk;
        // Only the lines in the clip are drawn (a long text has thousands below it); a line's ink
        // may reach past its box, by less than another line's height.
        const QRectF visible = p.clipBoundingRect();
        for (int i = 0; i < text.layout->lineCount(); ++i) {
            QTextLine line = text.layout->lineAt(i);
            const qreal top = y0 + line.y();
            if (p.hasClipping() && top + 2 * line.height() < visible.top()) continue;
            if (p.hasClipping() && top - line.height() > visible.bottom()) break;
            line.draw(&p, QPointF(rect.x() + (rect.width() - line.naturalTextWidth()) * hk, y0));
        }
    }
    p.restore();
}

// Whether a text holds a character written right to left: its glyphs may then be reordered
// across the whole line.
bool any_right_to_left(const QString& s) {
    for (const QChar c : s) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirAN: return true;
            default: break;
        }
    }
    return false;
}

// A line of a laid-out text as far as its pixels go: where it starts in the text and stands.
struct LineGeometry {
    int start;
    qreal y, height;
    bool operator==(const LineGeometry&) const = default;
};

// The lines of a laid-out text up to the one holding text position `at`, where that position stands in
// its line, and the text's height. Copied out: the next layout asked for may clear the cache.
struct LinesUpTo {
    std::vector<LineGeometry> lines;  // the last is the line of `at`
    std::vector<int> lengths;         // of the lines before it
    qreal x = 0, height = 0;
};

LinesUpTo lines_up_to(const LaidOutText& text, qsizetype at) {
    LinesUpTo out;
    out.height = text.height;
    const QTextLayout& l = *text.layout;
    const int last = std::max(0, l.lineForTextPosition(static_cast<int>(at)).lineNumber());
    for (int i = 0; i <= last && i < l.lineCount(); ++i) {
        const QTextLine line = l.lineAt(i);
        out.lines.push_back({line.textStart(), line.y(), line.height()});
        if (i < last) out.lengths.push_back(line.textLength());
        else out.x = line.cursorToX(static_cast<int>(at));
    }
    return out;
}

}  // namespace

void fill_rounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& color) {
    if (!draw_kept_shape(p, rect, radius, color)) p.fillPath(rounded(rect, radius), color);
}

std::size_t kept_shape_draws() { return kept_shapes_cache().draws; }

std::optional<std::vector<QRectF>> text_change_areas(const TextItem& t, bool wrap, const QRectF& rect,
                                                     const std::string& before, const std::string& now,
                                                     const std::string& family, QtTextMeasurer* measurer) {
    // Texts placed by their width, elided or set as even figures change as a whole.
    if (t.overflow.get_untracked() == Overflow::Elide || t.even_figures.get_untracked() ||
        t.h_align.get_untracked() != HAlign::Left)
        return std::nullopt;
    const QString a = display_text(before), b = display_text(now);
    if (any_right_to_left(a) || any_right_to_left(b)) return std::nullopt;
    qsizetype same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    if (same == a.size() && same == b.size()) return std::vector<QRectF>{};
    // From the start of the word the change begins in: the glyphs before the space ahead of it
    // are shaped and placed as before.
    qsizetype cut = same;
    while (cut > 0 && !a[cut - 1].isSpace()) --cut;
    const TextStyle style{family, t.font_size.get_untracked(), t.font_weight.get_untracked()};
    const LinesUpTo was = lines_up_to(laid_out_text(before, style, wrap, false, rect.width(), measurer), cut);
    const LinesUpTo is = lines_up_to(laid_out_text(now, style, wrap, false, rect.width(), measurer), cut);
    // The lines before the word's must be the same lines, and its line must start as before.
    if (was.lines.empty() || was.lines != is.lines || was.lengths != is.lengths) return std::nullopt;
    const qreal vk = share_before(t.v_align.get_untracked());
    if (vk != 0 && was.height != is.height) return std::nullopt;
    const qreal y0 = rect.y() + (rect.height() - was.height) * vk;
    const LineGeometry& line = was.lines.back();
    // A glyph's ink may stand out of its advance and its line by a fraction of the font's size.
    const qreal reach = std::max<qreal>(2, std::ceil(finite_or_zero(style.pixel_size) / 2));
    const qreal top = y0 + line.y, bottom = top + line.height;
    const qreal x = rect.x() + std::min(was.x, is.x) - reach;
    std::vector<QRectF> areas{QRectF(QPointF(x, top - reach), QPointF(rect.right() + 1, bottom + reach))};
    // Every line after it may have changed.
    const qreal end = y0 + std::max(was.height, is.height);
    if (end > bottom) areas.push_back(QRectF(QPointF(rect.left() - 1, bottom), QPointF(rect.right() + 1, end + reach)));
    return areas;
}

std::optional<QRectF> resized_area(const SceneEntry& e, const QRectF& before) {
    if (!e.item.is(ItemKind::Rectangle)) return std::nullopt;
    const QRectF& now = e.rect;
    if (now.x() != before.x() || now.y() != before.y() || now.height() != before.height()) return std::nullopt;
    const auto& r = *e.item.as<RectangleItem>();
    const qreal radius = finite_or_zero(r.border_radius.get_untracked());
    const qreal border = r.border_color.get_untracked() ? finite_or_zero(r.border_width.get_untracked()) : 0;
    // Narrower than its corners, a rectangle's corners shrink with it (and its left ones change).
    const qreal narrowest = std::min(now.width(), before.width());
    if (radius < 0 || border < 0 || 2 * radius > narrowest || 2 * radius > now.height()) return std::nullopt;
    // Left of its right corners and border a row of the shape is covered as before; an antialiased
    // edge touches the pixel beside it.
    const qreal reach = std::max(radius, border) + 1;
    const qreal right = now.x() + narrowest;
    return QRectF(QPointF(right - reach, now.top() - 1), QPointF(now.x() + std::max(now.width(), before.width()) + 1, now.bottom() + 1));
}

void Scene::add_tree(TreeObject* tree, QPointF origin, const QRectF& clip, std::uint64_t popup) {
    struct Walk {
        Scene& scene;
        std::uint64_t popup;
        void add(TreeObject* t, std::uint32_t node, const ItemPointer& item, QPointF origin, QRectF clip,
                 float opacity, int parent) {
            const ItemRect r = t->table()->item_rect(t, node);
            QRectF rect(origin.x() + r.x, origin.y() + r.y, r.width, r.height);
            if (item.is(ItemKind::Opacity)) opacity *= unit_interval(item.as<OpacityItem>()->opacity.get());
            const int me = static_cast<int>(scene.entries.size());
            scene.entries.push_back(SceneEntry{t, node, item, rect, clip, opacity, parent, popup});
            QPointF inner = rect.topLeft();
            if (item.is(ItemKind::ScrollArea)) {
                const auto* s = item.as<ScrollAreaItem>();
                clip = clip.intersected(rect);
                inner += scroll_offset(*s);
            }
            auto visit = [&](TreeObject* ct, std::uint32_t cn, const ItemPointer& ci) {
                add(ct, cn, ci, inner, clip, opacity, me);
                return kWalkContinue;
            };
            t->table()->visit_child_items(t, node, VisitOrder::Forward, visit);
        }
    } walk{*this, popup};
    auto root = [&](TreeObject* t, std::uint32_t n, const ItemPointer& item) {
        walk.add(t, n, item, origin, clip, 1.0f, -1);
        return kWalkContinue;
    };
    tree->table()->visit_child_items(tree, -1, VisitOrder::Forward, root);
}

int Scene::find(const TreeObject* tree, std::uint32_t node) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tree == tree && entries[i].node == node) return static_cast<int>(i);
    return -1;
}

bool draws(const SceneEntry& e) {
    if (!finite_rect(e.rect) || e.opacity <= 0) return false;
    const ItemKind kind = e.item.kind->kind;
    if (kind == ItemKind::Empty || kind == ItemKind::PointerArea || kind == ItemKind::KeyScope ||
        kind == ItemKind::ScrollArea || kind == ItemKind::Opacity || kind == ItemKind::Window ||
        kind == ItemKind::PopupWindow)
        return false;
    return kind == ItemKind::DropShadow || e.clip.intersects(e.rect);
}

QRectF paint_bounds(const SceneEntry& e) {
    QRectF r = e.rect;
    switch (e.item.kind->kind) {
        case ItemKind::DropShadow: {
            const auto& s = *e.item.as<DropShadowItem>();
            // The blurred image is the rectangle grown by the blur (rounded up to whole device
            // pixels) on every side, moved by the offsets.
            const qreal reach = finite_or_zero(s.blur.get()) + 2;
            r = r.translated(finite_or_zero(s.offset_x.get()), finite_or_zero(s.offset_y.get()))
                    .adjusted(-reach, -reach, reach, reach);
            break;
        }
        case ItemKind::Text:
        case ItemKind::WrappingText: {
            // Elided text is not clipped to its item: a line may stand out by up to a line's
            // height, wrapped lines by any number of lines.
            const auto& t = *e.item.as<TextItem>();
            if (t.overflow.get() != Overflow::Elide) break;
            if (e.item.kind->kind == ItemKind::WrappingText) return e.clip;
            const qreal line = 2 * std::clamp<qreal>(finite_or_zero(t.font_size.get()), 0, 1000);
            r.adjust(-2, -line, 2, line);
            break;
        }
        default: break;
    }
    // Antialiased edges may touch the pixels around a fractional rectangle.
    return r.adjusted(-1, -1, 1, 1).intersected(e.clip);
}

void paint_entry(QPainter& p, const SceneEntry& e, const PaintContext& ctx) {
    p.save();
    p.setClipRect(e.clip, Qt::IntersectClip);
    p.setOpacity(e.opacity);
    switch (e.item.kind->kind) {
        case ItemKind::Rectangle: paint_rectangle(p, *e.item.as<RectangleItem>(), e.rect, ctx.area); break;
        case ItemKind::DropShadow: paint_shadow(p, *e.item.as<DropShadowItem>(), e.rect, ctx.device_pixel_ratio); break;
        case ItemKind::Text:
        case ItemKind::WrappingText:
            paint_text(p, *e.item.as<TextItem>(), e.item.kind->kind == ItemKind::WrappingText, e.rect, ctx.font_family,
                       ctx.measurer);
            break;
        case ItemKind::Image: {
            const auto* img = e.item.as<ImageItem>();
            const Brush tint = img->colorize.get();
            QImage image = image_for(img->source.get().source, e.rect.size(), tint ? tint->argb : 0,
                                     static_cast<int>(img->fit.get()), ctx.device_pixel_ratio);
            if (!image.isNull()) p.drawImage(e.rect.topLeft(), image);
            break;
        }
        case ItemKind::TextInput: {
            const auto& input = *e.item.as<TextInputItem>();
            InputLine(input, ctx.font_family, e.rect).draw(p, input, ctx.focused == &e);
            break;
        }
        default: break;
    }
    p.restore();
}

std::optional<PaintPrint> paint_print(const ItemPointer& item) {
    PaintPrint p;
    const auto brush = [](const Brush& b) { return b ? std::uint64_t{b->argb} | (1ull << 32) : 0ull; };
    const auto real = [](float v) { return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v)); };
    if (item.is_text()) {
        const auto& t = *item.as<TextItem>();
        p.text = shown_part(t.text.get());
        p.values = {brush(t.color.get()),
                    real(t.font_size.get()),
                    static_cast<std::uint64_t>(t.font_weight.get()),
                    static_cast<std::uint64_t>(t.overflow.get()),
                    static_cast<std::uint64_t>(t.h_align.get()),
                    static_cast<std::uint64_t>(t.v_align.get()),
                    t.even_figures.get() ? 1ull : 0ull};
        return p;
    }
    if (item.is(ItemKind::Rectangle)) {
        const auto& r = *item.as<RectangleItem>();
        p.values = {brush(r.background.get()), brush(r.border_color.get()), real(r.border_width.get()),
                    real(r.border_radius.get())};
        return p;
    }
    return std::nullopt;
}

QRect opaque_pixels(const SceneEntry& e) {
    if (!e.item.is(ItemKind::Rectangle) || e.opacity != 1.0f) return {};
    const auto& r = *e.item.as<RectangleItem>();
    const Brush bg = r.background.get();
    if (!bg || (bg->argb >> 24) != 0xFF || !(r.border_radius.get() <= 0)) return {};
    // The pixels wholly inside both the rectangle and its clip.
    return whole_pixels_in(e.rect.intersected(e.clip));
}

bool covers_opaquely(const SceneEntry& e, const QRect& area) {
    // A rounded one hides what lies under its straight middle parts, away from the corners.
    return opaque_pixels(e).contains(area) || plain_over(e, area, true);
}

QRect whole_pixels_in(const QRectF& r) {
    const int left = static_cast<int>(std::ceil(r.left())), top = static_cast<int>(std::ceil(r.top()));
    const int right = static_cast<int>(std::floor(r.right())), bottom = static_cast<int>(std::floor(r.bottom()));
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

QPointF scroll_offset(const ScrollAreaItem& s) {
    return {finite_or_zero(s.viewport_x.get()), finite_or_zero(s.viewport_y.get())};
}

bool plain_over(const SceneEntry& e, const QRect& area, bool opaque) {
    if (!e.item.is(ItemKind::Rectangle) || !(e.opacity > 0) || (opaque && e.opacity != 1.0f)) return false;
    const auto& r = *e.item.as<RectangleItem>();
    const Brush bg = r.background.get();
    if (!bg || (opaque && (bg->argb >> 24) != 0xFF)) return false;
    // Inside the border, and away from the rounded corners: there the shape is its rectangle.
    const qreal bw = r.border_color.get() ? std::max<qreal>(0, finite_or_zero(r.border_width.get())) : 0;
    const QRectF inner = e.rect.adjusted(bw, bw, -bw, -bw);
    const qreal radius = std::clamp<qreal>(finite_or_zero(r.border_radius.get()), 0,
                                           std::max<qreal>(0, std::min(e.rect.width(), e.rect.height()) / 2));
    // A pixel wholly inside the shape takes its colour whole; one its edge crosses does not.
    const auto holds = [&](const QRectF& plain) { return plain.intersected(e.clip).contains(QRectF(area)); };
    return holds(inner.adjusted(radius, 0, -radius, 0)) || holds(inner.adjusted(0, radius, 0, -radius));
}

QImage image_for(const std::string& source, QSizeF size, std::uint32_t tint, int fit, qreal dpr) {
    static QHash<QString, QImage> cache;
    if (source.empty() || !(size.width() > 0) || !(size.height() > 0)) return {};
    const QSize px(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr)));
    if (px.width() > 8192 || px.height() > 8192) return {};
    const QString src = QString::fromStdString(source);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(px.width()).arg(px.height()).arg(tint).arg(fit).arg(src);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const bool inline_svg = src.startsWith(QLatin1String("<svg")) || src.startsWith(QLatin1String("<?xml"));
    const bool svg = inline_svg || src.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    QSvgRenderer renderer;
    QImage bitmap;
    QSizeF natural;
    if (svg) {
        if (inline_svg) renderer.load(src.toUtf8());
        else renderer.load(src);
        if (!renderer.isValid()) return {};
        natural = renderer.defaultSize();
    } else {
        bitmap = QImage(src);
        if (bitmap.isNull()) return {};
        natural = bitmap.size();
    }
    QRectF target(QPointF(0, 0), QSizeF(px));
    if (fit != static_cast<int>(ImageFit::Fill) && natural.width() > 0 && natural.height() > 0) {
        QSizeF scaled = natural.scaled(QSizeF(px), fit == static_cast<int>(ImageFit::Cover) ? Qt::KeepAspectRatioByExpanding
                                                                                          : Qt::KeepAspectRatio);
        target = QRectF(QPointF((px.width() - scaled.width()) / 2, (px.height() - scaled.height()) / 2), scaled);
    }
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (svg) renderer.render(&p, target);
        else p.drawImage(target, bitmap);
        if ((tint >> 24) != 0) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.rect(), QColor::fromRgba(tint));
        }
    }
    out.setDevicePixelRatio(dpr);
    limit(cache);
    cache.insert(key, out);
    return out;
}

QString shown_input_text(const std::string& text, bool password) {
    if (!password) return QString::fromStdString(text);
    return QString(static_cast<qsizetype>(code_points(text)), QChar(0x25CF));
}

int utf16_position(const std::string& text, int byte) {
    byte = std::clamp(byte, 0, static_cast<int>(text.size()));
    return static_cast<int>(QString::fromUtf8(text.data(), byte).size());
}

int byte_offset(const std::string& text, int pos) {
    QString s = QString::fromStdString(text);
    pos = std::clamp(pos, 0, static_cast<int>(s.size()));
    return static_cast<int>(s.left(pos).toUtf8().size());
}

int shown_offset(const std::string& text, bool password, int byte) {
    byte = std::clamp(byte, 0, static_cast<int>(text.size()));
    if (password) return static_cast<int>(code_points(std::string_view(text).substr(0, static_cast<std::size_t>(byte))));
    return utf16_position(text, byte);
}

int byte_of_shown(const std::string& text, bool password, int shown) {
    if (!password) return byte_offset(text, shown);
    int at = 0;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < shown && at < n; ++i) {
        ++at;
        while (at < n && (static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

InputLine::InputLine(const TextInputItem& input, const std::string& family, const QRectF& rect)
    : text_(input.text.get()), password_(input.password.get()), rect_(rect) {
    caret_ = std::clamp(input.cursor_position.get(), 0, static_cast<int>(text_.size()));
    shown_ = shown_input_text(text_, password_);
    const QString preedit = QString::fromStdString(input.preedit.get());
    preedit_start_ = to_shown(caret_);
    preedit_length_ = static_cast<int>(preedit.size());
    shown_.insert(preedit_start_, preedit);
    shown_caret_ = preedit_start_ + preedit_length_;
    QFont font = font_for(TextStyle{family, input.font_size.get(), input.font_weight.get()});
    // Of a long text only the part around the caret is laid out: the rest cannot be in view.
    const auto [first, last] = line_part_around(shown_, preedit_start_, shown_caret_, font, rect.width());
    first_ = static_cast<int>(first);
    if (first > 0 || last < shown_.size()) shown_ = shown_.mid(first, last - first);
    const qreal h = lay_out(layout_, shown_, font, INFINITY);
    top_ = rect.y() + (rect.height() - h) / 2;
    const qreal caret = x_of_shown(shown_caret_) - rect.x();
    shift_ = std::max<qreal>(0, caret - rect.width() + 2);
}

int InputLine::to_shown(int byte) const { return shown_offset(text_, password_, byte); }

qreal InputLine::x_of_shown(int pos) const {
    if (layout_.lineCount() == 0) return rect_.x() - shift_;
    return rect_.x() - shift_ + layout_.lineAt(0).cursorToX(std::clamp(pos - first_, 0, static_cast<int>(shown_.size())));
}

qreal InputLine::x_of(int byte) const {
    int pos = to_shown(byte);
    if (pos > preedit_start_ || (pos == preedit_start_ && byte > caret_)) pos += preedit_length_;
    return x_of_shown(pos);
}

int InputLine::byte_at(qreal x) const {
    if (layout_.lineCount() == 0) return 0;
    int pos = first_ + layout_.lineAt(0).xToCursor(x - rect_.x() + shift_);
    if (pos > preedit_start_) pos = std::max(preedit_start_, pos - preedit_length_);
    if (!password_) return byte_offset(text_, pos);
    // One bullet per code point: walk that many code points.
    int bytes = 0;
    for (int n = 0; bytes < static_cast<int>(text_.size()) && n < pos; ++n) {
        ++bytes;
        while (bytes < static_cast<int>(text_.size()) && (static_cast<unsigned char>(text_[static_cast<std::size_t>(bytes)]) & 0xC0) == 0x80) ++bytes;
    }
    return bytes;
}

QRectF InputLine::caret_rect() const {
    const qreal h = layout_.lineCount() > 0 ? layout_.lineAt(0).height() : rect_.height();
    return QRectF(caret_x(), top_, 1, h);
}

void InputLine::draw(QPainter& p, const TextInputItem& input, bool focused) const {
    p.setClipRect(rect_, Qt::IntersectClip);
    const QPointF at(rect_.x() - shift_, top_);
    const int a = to_shown(input.anchor_position.get()), c = to_shown(caret_);
    QList<QTextLayout::FormatRange> formats;
    if (a != c) {
        QTextLayout::FormatRange sel;
        // The pre-edit sits at the caret; the selection is cut to the part laid out.
        const int start = std::min(a, c) + (a > c ? preedit_length_ : 0) - first_;
        sel.start = std::max(0, start);
        sel.length = std::min(start + std::abs(a - c), static_cast<int>(shown_.size())) - sel.start;
        const Brush bg = input.selection_background.get();
        const Brush fg = input.selection_foreground.get();
        sel.format.setBackground(bg ? qcolor(*bg) : QColor(0x2F, 0x6B, 0xFF, 0x55));
        if (fg) sel.format.setForeground(qcolor(*fg));
        if (sel.length > 0) formats.push_back(sel);
    }
    if (preedit_length_ > 0) {
        QTextLayout::FormatRange pre;
        pre.start = preedit_start_ - first_;
        pre.length = preedit_length_;
        pre.format.setFontUnderline(true);
        formats.push_back(pre);
    }
    const Brush color = input.color.get();
    p.setPen(color ? qcolor(*color) : QColor(Qt::black));
    layout_.draw(&p, at, QList<QTextLayout::FormatRange>(formats));
    if (focused && input.enabled.get()) p.fillRect(caret_rect(), color ? qcolor(*color) : QColor(Qt::black));
}

}  // namespace mirevox::ui::qt
