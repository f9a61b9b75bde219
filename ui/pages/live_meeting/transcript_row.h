// One line of the live meeting transcript.
//
// `MeetingTranscriptRow` is the repeated row of the page's transcript list;
// its items belong to the inlined `TranscriptEntry`: an accent bar (dimmed while the line is not
// final) and a column with the speaker label, the wrapped line text and two optional parts,
// `TranscriptSecondaryLine` (3, the other-language text) and `TranscriptPendingHint` (4,
// "번역 중…"). Node array of the row:
//   0 root (empty)            1 opacity [3 bar]          2 column [4 speaker, 5 text, 6 dyn 0, 7 dyn 1]
// Every layout value is a binding: a row measures its texts again only when its line or its width
// changes, so a new transcript with one grown line re-measures one row. The sizes come from the
// line's words (`size_of`), so a list can lay out rows it has no instance for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/box.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

inline constexpr const char* kPendingHintText = "번역 중…";

struct TranscriptEntry;

// The other-language text of a line.
class TranscriptSecondaryLine : public OneTextPart<TranscriptSecondaryLine, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
    // The line's second text; empty when the row is gone.
    std::string label() const;
};

// "번역 중…" while a line waits for its translation.
class TranscriptPendingHint : public OneTextPart<TranscriptPendingHint, TextItem> {
public:
    void init();
    ItemRect text_rect() const;
    std::string label() const { return kPendingHintText; }
};

// What a line measures as a row of a given width, from the line alone: the column's width, the
// heights of the column's texts (0 for a part the line does not show) and the column's vertical
// constraints. The list lays its rows out from these and a row lays out its items from the same
// answer, so the two never disagree.
struct TranscriptRowSize {
    float column_width = 0;
    float speaker = 0;
    float text = 0;
    float second = 0;   // the other-language text
    float pending = 0;  // "번역 중…"
    bool has_second = false;
    bool has_pending = false;
    LayoutConstraints column;
    bool operator==(const TranscriptRowSize&) const = default;
    // The row's vertical constraints as it reports them: its column and the padding above and
    // below, never less than the column's preferred height.
    LayoutConstraints row() const;
};

// The row's column down: the speaker, the line text, the other-language text and "번역 중…" (each
// of the last two absent while the line does not show it).
struct TranscriptColumn {
    Span speaker, text, second, pending;
    bool operator==(const TranscriptColumn&) const = default;
};

// The row's content: no tree of its own, its items are the row's items 1 to 5.
struct TranscriptEntry {
    Property<TranscriptLine> line;
    OpacityItem dim;
    RectangleItem bar;
    EmptyItem column;
    TextItem speaker;
    WrappingTextItem text;
    ConditionalState second;   // slot 0: TranscriptSecondaryLine
    ConditionalState pending;  // slot 1: TranscriptPendingHint

    // The line measured at the row's width.
    Property<TranscriptRowSize> size;
    Property<TranscriptColumn> column_layout;
    Property<LayoutConstraints> h_constraints;

    float column_width() const;
};

class MeetingTranscriptRow : public RowTree<MeetingTranscriptRow, TranscriptLine> {
public:
    EmptyItem root;
    TranscriptEntry entry;
    Property<float> y;       // from the page's transcript layout
    Property<float> height;  // from the page's transcript layout
    Property<float> width;   // the page's transcript row width

    static constexpr auto nodes() {
        using R = MeetingTranscriptRow;
        using E = TranscriptEntry;
        return std::array{item<&R::root>(0),
                          item<&R::entry, &E::dim>(1),     item<&R::entry, &E::bar>(2),
                          item<&R::entry, &E::column>(1),  item<&R::entry, &E::speaker>(2),
                          item<&R::entry, &E::text>(2),    dynamic(2, 0),
                          dynamic(2, 1)};
    }
    static void* entry_of(TreeObject* t) { return &static_cast<MeetingTranscriptRow*>(t)->entry; }
    static constexpr auto dynamic_nodes() {
        return std::array{
            conditional_node<TranscriptSecondaryLine, &MeetingTranscriptRow::entry, &TranscriptEntry::second>(&entry_of),
            conditional_node<TranscriptPendingHint, &MeetingTranscriptRow::entry, &TranscriptEntry::pending>(&entry_of)};
    }

    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;

    // A line's size as a row `row_width` wide, measured by `tree`'s window without a row.
    static TranscriptRowSize size_of(TreeInstance& tree, const TranscriptLine& line, float row_width);
    // Its stand-in until then: every text one line high (nothing is shaped).
    static TranscriptRowSize estimate_of(TreeInstance& tree, const TranscriptLine& line, float row_width);
    // The narrowest the row can be: its one-line texts (the speaker, the pending hint) never wrap.
    static float min_width_of(TreeInstance& tree, const TranscriptLine& line);
    // The same for any line of that speaker that waits for its translation or not.
    static float min_width_of(TreeInstance& tree, bool mine, bool pending);
};

}  // namespace mirevox::ui
