// The page "new": a form that names a meeting, chooses the two languages and the audio source
// (the computer's sound for a video call, or the microphone for people in one room) and starts
// the meeting. An error line shows the application's last failure between the audio source and
// the start button.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/structure/box.h"
#include "ui/structure/text_part.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/button.h"
#include "ui/widgets/language_pair.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/text_field.h"

namespace mirevox::ui {

// The failure line of the form: the application's `error_text`, wrapped within the card.
class NewMeetingError : public OneTextPart<NewMeetingError, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// The page down: the title, the explanation, the card.
struct NewMeetingColumn {
    Span title, explanation, card;
    bool operator==(const NewMeetingColumn&) const = default;
};

// The card down; the error line's span is empty without one.
struct NewMeetingCard {
    Span name_label, name_field, languages, audio_label, audio_source, error, start;
    bool operator==(const NewMeetingCard&) const = default;
};

// The language row across: the other person's column, then the user's.
struct NewMeetingLanguages {
    Span their, mine;
    bool operator==(const NewMeetingLanguages&) const = default;
};

// A language column down: its label, then its selector.
struct LanguageColumn {
    Span label, selector;
    bool operator==(const LanguageColumn&) const = default;
};

class NewMeetingPage : public WidgetHost<NewMeetingPage> {
public:
    static constexpr float PADDING = 36;
    static constexpr float SPACING = 16;
    static constexpr float CARD_MAX = 640;
    static constexpr float CARD_PADDING = 22;
    static constexpr float CARD_SPACING = 14;
    static constexpr float START_MIN_HEIGHT = 46;
    static constexpr const char* TITLE = "새 회의";
    static constexpr const char* EXPLANATION =
        "화상 회의(줌·팀즈·구글 미트)에서 상대가 하는 말을 내 언어로 바로 적어요. 회의 프로그램 소리를 그대로 받아서 "
        "따로 설정할 것이 없어요.";
    static constexpr const char* NAME_PLACEHOLDER = "예: Northwind 정기 미팅";
    static constexpr const char* COMPUTER_SOUND = "컴퓨터 소리 (화상 회의)";
    static constexpr const char* MICROPHONE = "마이크 (마주 보는 회의)";
    static constexpr const char* START = "● 통역 시작";
    static constexpr const char* PREPARING = "준비 중…";

    EmptyItem root;
    TextItem title;
    WrappingTextItem explanation;
    RectangleItem card;
    TextItem name_label;
    TextField name_field;
    EmptyItem language_row;
    TextItem audio_label;
    SegmentedControl audio_source;
    EmptyItem start_row;
    EmptyItem their_column;
    EmptyItem my_column;
    TextItem their_label;
    TextItem my_label;
    LanguagePair language_pair;
    Button start;
    ConditionalState error_line;  // dynamic 0

    using HostedWidgets = Widgets<&NewMeetingPage::name_field, &NewMeetingPage::language_pair,
                                  &NewMeetingPage::audio_source, &NewMeetingPage::start>;

    Property<float> page_width;
    Property<float> page_height;
    Property<float> page_y;
    Property<ModelHandle<std::string>> audio_source_options;
    // Constraints of the inner boxes.
    Property<LayoutConstraints> column_horizontal;  // each language column (they are alike)
    Property<LayoutConstraints> language_row_vertical;
    Property<LayoutConstraints> card_vertical;
    // Layout results.
    Property<NewMeetingColumn> root_cells;
    Property<NewMeetingCard> card_cells;
    Property<NewMeetingLanguages> row_cells;
    Property<LanguageColumn> column_cells;  // both columns alike

    static constexpr auto nodes() {
        using P = NewMeetingPage;
        return concat_nodes(
            std::array{item<&P::root>(0), item<&P::title>(1), item<&P::explanation>(1), item<&P::card>(1),
                       item<&P::name_label>(2)},
            TextField::nodes<&P::name_field>(2, 1),
            std::array{item<&P::language_row>(2), item<&P::their_column>(3), item<&P::their_label>(4)},
            LanguageSelector::nodes<&P::language_pair, &LanguagePair::their>(4, 2),
            std::array{item<&P::my_column>(3), item<&P::my_label>(4)},
            LanguageSelector::nodes<&P::language_pair, &LanguagePair::mine>(4, 3),
            std::array{item<&P::audio_label>(2)},
            SegmentedControl::nodes<&P::audio_source>(2, 4),
            std::array{dynamic(2, 0), item<&P::start_row>(2)},
            Button::nodes<&P::start>(3));
    }
    static constexpr auto dynamic_nodes() {
        using P = NewMeetingPage;
        return concat_dynamic(
            std::array{conditional_node<NewMeetingError, &P::error_line>(), TextField::placeholder_node<&P::name_field>()},
            LanguagePair::caption_nodes<&P::language_pair>(),
            std::array{SegmentedControl::segments_node<&P::audio_source>()});
    }

    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    // The page's vertical constraints for a page area `width` wide.
    LayoutConstraints measured_layout(float width);

    // min(W - 72, 640) and that less the card's insets.
    float card_width() const;
    float column_width() const;
    float error_y() const { return card_cells.get().error.pos; }
    float error_height() const { return card_cells.get().error.size; }
    NewMeetingError* error() const;

private:
    void init_form();
    // The card's cells with the texts measured at `inner` (the card's inner width); the error
    // line's is absent while it does not show.
    std::array<BoxCell, 7> card_cell_constraints(float inner);
    LayoutConstraints start_row_cell() const;
    float start_width() const;
};

}  // namespace mirevox::ui
