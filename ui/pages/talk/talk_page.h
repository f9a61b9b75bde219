// The page "talk": two people share one microphone and each reads the other in their own
// language. A title with the view toggle, an explanation, the language pair ("상대", "나"), the
// conversation (bubbles or two facing cards), the summary once the talk has ended, the error line,
// and the action row with the level meter, the elapsed time and the main button. It reads AppState
// and raises `start_talk`, `end_session`, `their_lang_changed`, `my_lang_changed` and
// `talk_layout_changed`; it writes nothing. It shows a talk only (`session_is_talk`): while a
// meeting connects or runs the page has no session of its own to show or end, and a meeting's
// lines never show here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/pages/talk/talk_parts.h"
#include "ui/structure/box.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/button.h"
#include "ui/widgets/language_pair.h"

namespace mirevox::ui {

// The header across: the title, the room between, the view toggle (empty without one).
struct TalkHeaderRow {
    Span title, spacer, toggle;
    bool operator==(const TalkHeaderRow&) const = default;
};

// The action row across: the level meter and the status line (empty while not live), the button.
struct TalkActionRow {
    Span meter, status, button;
    bool operator==(const TalkActionRow&) const = default;
};

// The two language selectors across the column: the other person's, then the user's.
struct LanguageSpans {
    Span their, mine;
    bool operator==(const LanguageSpans&) const = default;
};

// The page's column down: the header, the explanation, the language row, the conversation (a
// list or facing cards), the summary and the error line (each absent while not shown), the
// action row.
struct TalkColumn {
    Span header, explanation, languages, list, face, summary, error, action;
    bool operator==(const TalkColumn&) const = default;
};

class TalkPage : public WidgetHost<TalkPage> {
public:
    static constexpr float kMargin = 24;
    static constexpr float kSpacing = 14;
    static constexpr float kActionHeight = 48;
    static constexpr const char* kTitle = "대화 통역";
    static constexpr const char* kExplanation =
        "마주 보고 대화할 때 써요. 마이크로 두 사람 말을 모두 듣고, 각자 자기 언어로 보여 줘요.";

    RectangleItem background;
    EmptyItem header_row;
    WrappingTextItem explanation;
    EmptyItem language_row;
    EmptyItem action_row;
    TextItem title;
    EmptyItem spacer;
    LanguagePair language_pair;  // "상대", "나"
    Button main_button;
    ConditionalState toggle, list_view, face_view, summary, error_line, meter, status;
    using HostedWidgets = Widgets<&TalkPage::language_pair, &TalkPage::main_button>;

    Property<float> page_width;
    Property<float> page_height;
    Property<TalkColumn> column_cells;
    Property<TalkHeaderRow> header_cells;
    Property<LanguageSpans> languages;
    Property<TalkActionRow> action_cells;

    static constexpr auto nodes() {
        using P = TalkPage;
        return concat_nodes(
            std::array{item<&P::background>(0), item<&P::header_row>(1), item<&P::title>(2), item<&P::spacer>(2),
                       dynamic(2, 0), item<&P::explanation>(1), item<&P::language_row>(1)},
            LanguagePair::nodes<&P::language_pair>(2, 7, 8),
            std::array{dynamic(1, 1), dynamic(1, 2), dynamic(1, 3), dynamic(1, 4), item<&P::action_row>(1),
                       dynamic(2, 5), dynamic(2, 6)},
            Button::nodes<&P::main_button>(2));
    }
    static constexpr auto dynamic_nodes() {
        using P = TalkPage;
        return concat_dynamic(
            std::array{conditional_node<ViewModeToggle, &P::toggle>(), conditional_node<TalkListView, &P::list_view>(),
                       conditional_node<FaceToFaceView, &P::face_view>(), conditional_node<SummaryPanel, &P::summary>(),
                       conditional_node<TalkErrorLine, &P::error_line>(), conditional_node<TalkLevelMeter, &P::meter>(),
                       conditional_node<TalkStatusLine, &P::status>()},
            LanguagePair::caption_nodes<&P::language_pair>());
    }

    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    LayoutConstraints measured_layout(float width);

    // The main button by the session's flags.
    static std::string main_button_text(const AppState& s);
    static ButtonStyle main_button_style(const AppState& s);
    static bool main_button_enabled(const AppState& s);

    // What the parts read.
    float column_width() const;  // W - 48
    const TalkColumn& column() const { return column_cells.get(); }
    float toggle_x() const;
    float toggle_width() const;
    float meter_x() const;
    float status_x() const;
    float status_width() const;
    float action_height() const;

private:
    std::array<BoxCell, 8> column_vertical_cells(float width);
    std::array<BoxCell, 3> header_horizontal_cells() const;
    void share_room_with_summary(std::array<BoxCell, 8>& cells);
    std::array<BoxCell, 3> action_horizontal_cells() const;
    template <class T>
    T* part(const ConditionalState& s) const {
        conditional_range(s);  // follows the part coming and going
        return static_cast<T*>(s.instance.get());
    }
};

}  // namespace mirevox::ui
