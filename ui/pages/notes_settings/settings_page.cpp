/*
 * Builds the settings page's layout and behavior: small box declarations list each card's or row's
 * cells, and `init` binds properties in two passes. First, constraint properties (`*_h`, `*_v`)
 * are computed from the innermost boxes outward. Then solved span properties (`*_cells`) are
 * computed from the outer column inward, each one sized from its parent's solved span or from the
 * cards' inner width. `own_item_rect` and `PermissionRow::item_rect` turn those spans into
 * rectangles. Permission rows are repeated from a fixed model and read their heights back from the
 * page's solved permissions card. Click handlers only call `app_state()` actions.
 */
#include "ui/pages/notes_settings/settings_page.h"

#include <algorithm>
#include <cmath>

#include "ui/app_state/app_state.h"
#include "ui/pages/page_host.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

using P = SettingsPage;
constexpr float kPad = SettingsPage::kPagePadding;
constexpr float kCard = SettingsPage::kCardPadding;
constexpr BoxParams kPlain{};
// The links row sets zero for the two values that the cards and the column fill with their
// padding, and it aligns its cells at the start rather than stretching them.
constexpr BoxParams kLinks{14, 0, 0, Alignment::Start};
LayoutConstraints text_h(SettingsPage& p, const TextItem& t) { return one_line_horizontal(p, t, false); }
LayoutConstraints text_v(SettingsPage& p, const TextItem& t) { return one_line_vertical_of(p, t); }

// Returns a copy with only the stretch replaced. Rows use it to give the text side stretch 1 and a
// fixed control stretch 0, so any extra width goes to the texts.
LayoutConstraints stretched(LayoutConstraints c, float stretch) {
    c.stretch = stretch;
    return c;
}
// Limits a card's stretch to at most 1, so no card in the column claims more than an equal share
// of spare height. For example, a stretch of 3 becomes 1, while 0.5 stays 0.5.
LayoutConstraints capped(LayoutConstraints c) {
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

// Across a row that holds a widget of at least (or exactly) `floor` high beside a box of texts.
LayoutConstraints beside_widget(const LayoutConstraints& texts, const LayoutConstraints& widget, float floor,
                                bool exact) {
    // Worked example: texts {min 30, max 60, preferred 40}, floor 36. When exact, min = 36, max =
    // max(min(60, 36), 36) = 36 and preferred = 36. When not exact and the widget's max is 50, max
    // = 50 and preferred = min(50, max(36, 40, widget preferred)).
    LayoutConstraints c;
    c.min = std::max(texts.min, floor);
    // Never lets max fall below min. When `exact` is set, min(texts.max, floor) ≤ floor ≤ c.min,
    // so max always equals min and the row is exactly max(texts.min, floor).
    c.max = std::max(std::min(texts.max, exact ? floor : widget.max), c.min);
    // A negative widget preferred size is treated as 0 here, so it can never pull the preferred
    // size below min.
    c.preferred = std::min(c.max, std::max({c.min, texts.preferred, std::max(widget.preferred, 0.0f)}));
    // The row stretches only as much as its least stretchy side, and never by more than 1.
    c.stretch = std::min({texts.stretch, widget.stretch, 1.0f});
    return c;
}

// Keeps min, preferred and stretch as they are and lifts only max. The links row and the page
// column use it.
LayoutConstraints packed(LayoutConstraints c) {
    c.max = kMaxFloat;  // packed at the start: the box takes any length
    return c;
}


// ---- the boxes, each declared once with its cells; a column's cells are given for either
// orientation: stacked down it, side by side across it.

constexpr auto kH = Orientation::Horizontal;
constexpr auto kV = Orientation::Vertical;

// Picks the single-line text measure that matches the orientation.
LayoutConstraints text_cell(P& p, const TextItem& t, Orientation o) { return o == kH ? text_h(p, t) : text_v(p, t); }
// Reads the current value of whichever of the two properties matches the orientation, so each box
// builder can serve both directions.
const LayoutConstraints& either(Orientation o, const Property<LayoutConstraints>& h, const Property<LayoutConstraints>& v) {
    return (o == kH ? h : v).get();
}

// The title and description of a permission row sit `kGap` apart, and both are stretched across
// the row's height.
constexpr Box<PermissionColumns, &PermissionColumns::title, &PermissionColumns::description> kPermissionRow{
    {PermissionRow::kGap, 0, 0, Alignment::Stretch}};

using SC = SettingsColumn;
using ColumnBox = Box<SC, &SC::title, &SC::account, &SC::defaults, &SC::permissions, &SC::info>;
constexpr ColumnBox kColumn{{14, kPad, kPad, Alignment::Start}};
// The title is measured as plain text. Each card comes from its own bound constraints, capped so
// that no card out-stretches the others.
ColumnBox::Cells column_box(P& p, Orientation o) {
    return {text_cell(p, p.page_title, o), capped(either(o, p.account_h, p.account_v)),
            capped(either(o, p.defaults_h, p.defaults_v)), capped(either(o, p.permissions_h, p.permissions_v)),
            capped(either(o, p.info_h, p.info_v))};
}

using AccountBox = Box<AccountCard, &AccountCard::heading, &AccountCard::row>;
constexpr AccountBox kAccountCard{{8, kCard, kCard, Alignment::Stretch}};
// The account row has no orientation argument of its own, so its constraints come from
// `account_row_h` or `account_row_v`.
AccountBox::Cells account_box(P& p, Orientation o) {
    return {text_cell(p, p.account_heading, o), either(o, p.account_row_h, p.account_row_v)};
}

using AccountRowBox = Box<AccountRow, &AccountRow::names, &AccountRow::logout>;
constexpr AccountRowBox kAccountRow{kPlain};
AccountRowBox::Cells account_row_box(P& p) {
    // Only the horizontal cells are built here. The row's vertical constraints come from
    // `beside_widget` in `init`, because the button's height is set by the control floor.
    return {stretched(p.names_h.get(), 1), stretched(p.logout_button.horizontal_constraints.get(), 0)};
}

using NamesBox = Box<AccountNames, &AccountNames::name, &AccountNames::email>;
constexpr NamesBox kNames{kPlain};
NamesBox::Cells names_box(P& p, Orientation o) {
    return {text_cell(p, p.account_name, o), text_cell(p, p.account_email, o)};
}

using DefaultsBox = Box<DefaultsCard, &DefaultsCard::heading, &DefaultsCard::their_row, &DefaultsCard::my_row>;
constexpr DefaultsBox kDefaultsCard{{12, kCard, kCard, Alignment::Stretch}};
DefaultsBox::Cells defaults_box(P& p, Orientation o) {
    return {text_cell(p, p.defaults_heading, o), either(o, p.their_row_h, p.their_row_v),
            either(o, p.my_row_h, p.my_row_v)};
}

// A default language row: its labels, then its selector (their_row_* or my_row_*).
using LanguageRowBox = Box<DefaultLanguageRow, &DefaultLanguageRow::labels, &DefaultLanguageRow::selector>;
constexpr LanguageRowBox kLanguageRow{kPlain};
// LabelsH names the page property holding the labels' horizontal constraints. Selector names the
// member of `LanguagePair` whose `cell()` supplies the control's width.
template <auto LabelsH, auto Selector>
LanguageRowBox::Cells language_row_box(P& p) {
    return {stretched((p.*LabelsH).get(), 1), (p.language_pair.*Selector).cell()};
}

using LabelsBox = Box<DefaultLanguageLabels, &DefaultLanguageLabels::label, &DefaultLanguageLabels::help>;
constexpr LabelsBox kLabels{kPlain};
template <auto Label, auto Help>
LabelsBox::Cells labels_box(P& p, Orientation o) {
    return {text_cell(p, p.*Label, o), text_cell(p, p.*Help, o)};
}

using PermissionsBox = Box<PermissionsCard, &PermissionsCard::heading, &PermissionsCard::rows>;
constexpr PermissionsBox kPermissionsCard{{10, kCard, kCard, Alignment::Stretch}};
// Hands the list's constraints to the box as a single rows cell. Going down, it holds one entry
// per model row, from `permission_row_cells`.
PermissionsBox::Cells permissions_box(P& p, Orientation o) {
    return {text_cell(p, p.permissions_heading, o), BoxCell::rows(p.permission_row_cells(o))};
}

using InfoBox = Box<InfoCard, &InfoCard::heading, &InfoCard::version, &InfoCard::about, &InfoCard::links>;
constexpr InfoBox kInfoCard{{6, kCard, kCard, Alignment::Stretch}};
InfoBox::Cells info_box(P& p, Orientation o) {
    return {text_cell(p, p.info_heading, o), text_cell(p, p.version_line, o), text_cell(p, p.about_line, o),
            either(o, p.links_h, p.links_v)};
}

using LinksBox = Box<InfoLinks, &InfoLinks::terms, &InfoLinks::privacy>;
constexpr LinksBox kLinksRow{kLinks};
LinksBox::Cells links_box(P& p, Orientation o) { return {text_cell(p, p.terms_link, o), text_cell(p, p.privacy_link, o)}; }

// A column's constraints: across, its widest cell; down, its cells stacked.
template <const auto& Column, auto Cells, auto H, auto V>
void bind_column(P& p) {
    // Column and Cells are template arguments, so both lambdas capture nothing and reach the page
    // only through their parameter. H gets the horizontal cells combined across, and V gets the
    // vertical cells stacked along.
    bind_owned(p.*H, p, p, [](P& q) { return Column.across(Cells(q, kH)); });
    bind_owned(p.*V, p, p, [](P& q) { return Column.along(Cells(q, kV)); });
}

}  // namespace

// ---- the permissions list

ModelHandle<PermissionItem> SettingsPage::permission_items() {
    // Five fixed rows. `init` wraps this call in a function-local static, so every page shares the
    // one handle built on first use.
    return make_model<PermissionItem>({
        {"구글 로그인", "이름과 이메일만 받아요. 캘린더·드라이브 같은 다른 권한은 요청하지 않아요."},
        {"컴퓨터 소리", "'회의'를 시작했을 때만 듣고, 끝내면 바로 멈춰요."},
        {"마이크", "'대화'를 시작했을 때만 써요."},
        {"노트 폴더", "직접 고른 폴더의 노트를 읽기만 해요. 고치거나 지우지 않아요."},
        {"인터넷", "미레복스 사이트와 통역 서버에만 연결해요. 답변 제안 때는 관련 노트 몇 개만 보내고 저장하지 않아요."},
    });
}

// The row binds its texts, then its horizontal split, then sizes that depend on the split. Its
// height always comes from the owning page's solved permissions card.
void PermissionRow::init() {
    style::apply(title, style::type::column_title, style::palette::text);
    style::apply(description, style::type::caption, style::palette::text_secondary);
    // The text items mirror the current model entry, so a changed entry updates both labels.
    bind_owned(title.text, *this, *this, [](PermissionRow& r) { return r.data.get().title; });
    bind_owned(description.text, *this, *this, [](PermissionRow& r) { return r.data.get().description; });
    bind_owned(cells, *this, *this, [](PermissionRow& r) {
        LayoutConstraints t = measure_text(r, r.title, Orientation::Horizontal);
        // Pinning min and max to 100 fixes the title column. The description gets stretch 1, so it
        // takes what remains of the card's inner width after the title and the 16 px gap.
        t.min = t.max = kTitleWidth;
        return kPermissionRow.solve({t, stretched(measure_text(r, r.description, Orientation::Horizontal), 1)},
                                    r.inner_width());
    });
    // The title's width is constant, so it is set once instead of being bound.
    title.width.set(kTitleWidth);
    // The description wraps to the width the split solved for it, which is why `row_vertical`
    // measures it at this same width.
    bind_owned(description.width, *this, *this, [](PermissionRow& r) { return r.cells.get().description.size; });
    // Both texts take the full row height that the page solved, so the title and description
    // always line up top and bottom.
    bind_owned(title.height, *this, *this, [](PermissionRow& r) { return r.row_height(); });
    bind_owned(description.height, *this, *this, [](PermissionRow& r) { return r.row_height(); });
    // The 116 px fixed part is the title column plus the gap. Only the description's measure
    // varies. For example, d.min 80 and d.max 300 give min 196 and max 416.
    bind_owned(row_horizontal, *this, *this, [](PermissionRow& r) {
        const LayoutConstraints t = measure_text(r, r.title, Orientation::Horizontal);
        const LayoutConstraints d = measure_text(r, r.description, Orientation::Horizontal);
        const float fixed = kTitleWidth + kGap;
        LayoutConstraints c;
        c.min = d.min + fixed;
        // Keeps max at or above min even when the description reports a max below its min.
        c.max = std::max(d.max + fixed, d.min + fixed);
        c.preferred = held(d) + fixed;
        // The description's stretch of 1 is added to the title's.
        c.stretch = t.stretch + 1;
        return clamp_reported(c);
    });
    // Each text's wrapped height is measured at its final width: 100 for the title and the solved
    // width for the description. These two are combined across, so the taller one decides the row.
    bind_owned(row_vertical, *this, *this, [](PermissionRow& r) {
        const std::array texts{measure_text(r, r.title, Orientation::Vertical, kTitleWidth),
                               measure_text(r, r.description, Orientation::Vertical, r.cells.get().description.size)};
        return clamp_reported(combine_across(texts, kPlain));
    });
}

// With no owning page the row lays out at zero width. The page's own value, W − 100, turns
// negative whenever its viewport is narrower than 100, so it is passed through `non_negative`.
float PermissionRow::inner_width() const {
    const auto* page = owner_as<SettingsPage>();
    return page != nullptr ? non_negative(page->inner_width()) : 0.0f;
}

// Reads this row's span from the page's solved permissions card by the repeater index. With no
// page the height is 0.
float PermissionRow::row_height() const {
    const auto* page = owner_as<SettingsPage>();
    return page != nullptr ? page->permission_row(index.get()).size : 0.0f;
}

ItemRect PermissionRow::item_rect(std::uint32_t node) const {
    switch (node) {
        // The row sits at the card's padding, with its y taken from the solved span inside the
        // card and its width equal to the card's inner width.
        case node_of<&PermissionRow::root>(): {
            const auto* page = owner_as<SettingsPage>();
            return {kCard, page != nullptr ? page->permission_row(index.get()).pos : 0.0f, inner_width(), row_height()};
        }
        // The children are placed relative to the row: the title at its solved x, the description
        // at its own x, and both at the full row height.
        case node_of<&PermissionRow::title>(): return {cells.get().title.pos, 0, kTitleWidth, row_height()};
        case node_of<&PermissionRow::description>():
            return {cells.get().description.pos, 0, cells.get().description.size, row_height()};
        default: return {};
    }
}

// Only LABEL requests are answered, and only for the two text nodes. Any other node or kind
// returns false and leaves `out` untouched.
bool PermissionRow::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (node == node_of<&PermissionRow::title>()) out = data.get().title;
    else if (node == node_of<&PermissionRow::description>()) out = data.get().description;
    else return false;
    return true;
}

// Returns the cached constraints that `init` binds, so the repeater can query either direction
// without measuring again.
LayoutConstraints PermissionRow::layout_constraints(std::uint8_t orientation) const {
    return orientation_from(orientation) == Orientation::Horizontal ? row_horizontal.get() : row_vertical.get();
}

// ---- the page

void SettingsPage::init() {
    // The model is built once for the process and handed to every page instance.
    bind_required(permissions.model, *this, *this, [](SettingsPage&) {
        static const ModelHandle<PermissionItem> items = permission_items();
        return items;
    });
    // These widgets are initialized before any binding below reads their horizontal or vertical
    // constraints.
    init_widget<&P::logout_button>();
    init_widget<&P::language_pair>();

    // Both page lengths come from the same helper, which reads the placement's width or height
    // member.
    bind_owned(page_width, *this, *this, [](P& p) { return page_length(p, &Placement::width); });
    bind_owned(page_height, *this, *this, [](P& p) { return page_length(p, &Placement::height); });

    // Box constraints, innermost first.
    bind_column<kNames, &names_box, &P::names_h, &P::names_v>(*this);
    // Across, the account row places the names and the button side by side, with the names
    // stretching.
    bind_owned(account_row_h, *this, *this, [](P& p) { return kAccountRow.along(account_row_box(p)); });
    // Not exact: the logout button can grow up to its own max height. In the language rows,
    // `exact` instead pins the row height to max(texts.min, floor).
    bind_owned(account_row_v, *this, *this, [](P& p) {
        return beside_widget(p.names_v.get(), p.logout_button.vertical_constraints.get(), kControlFloor, false);
    });
    bind_column<kAccountCard, &account_box, &P::account_h, &P::account_v>(*this);
    bind_column<kLabels, &labels_box<&P::their_lang_label, &P::their_lang_help>, &P::their_labels_h,
                &P::their_labels_v>(*this);
    bind_column<kLabels, &labels_box<&P::my_lang_label, &P::my_lang_help>, &P::my_labels_h, &P::my_labels_v>(*this);
    bind_owned(their_row_h, *this, *this, [](P& p) {
        return kLanguageRow.along(language_row_box<&P::their_labels_h, &LanguagePair::their>(p));
    });
    // The language rows use `exact` because their selectors are given exactly `kControlFloor` of
    // height in `init_account_section`.
    bind_owned(their_row_v, *this, *this, [](P& p) {
        return beside_widget(p.their_labels_v.get(), p.language_pair.their.vertical_constraints.get(), kControlFloor,
                             true);
    });
    bind_owned(my_row_h, *this, *this, [](P& p) {
        return kLanguageRow.along(language_row_box<&P::my_labels_h, &LanguagePair::mine>(p));
    });
    bind_owned(my_row_v, *this, *this, [](P& p) {
        return beside_widget(p.my_labels_v.get(), p.language_pair.mine.vertical_constraints.get(), kControlFloor, true);
    });
    bind_column<kDefaultsCard, &defaults_box, &P::defaults_h, &P::defaults_v>(*this);
    bind_column<kPermissionsCard, &permissions_box, &P::permissions_h, &P::permissions_v>(*this);
    // Along keeps the two links side by side. Lifting max lets the row be laid out in any card
    // width, with the links packed at the start.
    bind_owned(links_h, *this, *this, [](P& p) { return packed(kLinksRow.along(links_box(p, kH))); });
    bind_owned(links_v, *this, *this, [](P& p) { return kLinksRow.across(links_box(p, kV)); });
    bind_column<kInfoCard, &info_box, &P::info_h, &P::info_v>(*this);
    bind_owned(column_h, *this, *this, [](P& p) { return kColumn.across(column_box(p, kH)); });
    // The stacked column has no upper bound, so a tall page never caps its content height.
    // Scrolling absorbs the overflow.
    bind_owned(column_v, *this, *this, [](P& p) { return packed(kColumn.along(column_box(p, kV))); });

    // The content is at least as large as the column needs; the scroll area shows what fits.
    bind_owned(viewport_width, *this, *this, [](P& p) {
        // The content area is the page's size, grown to the column's minimum when that is larger.
        // For example, page 600 and min 700 give 700, so 100 px scroll. A NaN min falls back to
        // the page size.
        const float min = p.column_h.get().min;
        return std::isnan(min) ? p.page_width.get() : std::max(p.page_width.get(), min);
    });
    bind_owned(viewport_height, *this, *this, [](P& p) {
        const float min = p.column_v.get().min;
        return std::isnan(min) ? p.page_height.get() : std::max(p.page_height.get(), min);
    });
    // The scroll area's content size mirrors the viewport properties, so its scroll range follows
    // the column's minimums.
    bind_owned(scroll_area.viewport_width, *this, *this, [](P& p) { return p.viewport_width.get(); });
    bind_owned(scroll_area.viewport_height, *this, *this, [](P& p) { return p.viewport_height.get(); });

    // Solved boxes: columns down their cell's height, rows across the cards' inner width.
    bind_owned(column_cells, *this, *this,
               [](P& p) { return kColumn.solve(column_box(p, kV), p.viewport_height.get()); });
    bind_owned(account_cells, *this, *this,
               [](P& p) { return kAccountCard.solve(account_box(p, kV), p.column_cells.get().account.size); });
    // Rows across a card are solved against the shared inner width, W − 100, rather than a solved
    // span, because every card has the same width.
    bind_owned(account_row_cells, *this, *this,
               [](P& p) { return kAccountRow.solve(account_row_box(p), p.inner_width()); });
    // The names stack inside the height that the account card gave its row.
    bind_owned(names_cells, *this, *this,
               [](P& p) { return kNames.solve(names_box(p, kV), p.account_cells.get().row.size); });
    bind_owned(defaults_cells, *this, *this,
               [](P& p) { return kDefaultsCard.solve(defaults_box(p, kV), p.column_cells.get().defaults.size); });
    bind_owned(their_row_cells, *this, *this, [](P& p) {
        return kLanguageRow.solve(language_row_box<&P::their_labels_h, &LanguagePair::their>(p), p.inner_width());
    });
    bind_owned(my_row_cells, *this, *this, [](P& p) {
        return kLanguageRow.solve(language_row_box<&P::my_labels_h, &LanguagePair::mine>(p), p.inner_width());
    });
    bind_owned(their_labels_cells, *this, *this, [](P& p) {
        return kLabels.solve(labels_box<&P::their_lang_label, &P::their_lang_help>(p, kV),
                             p.defaults_cells.get().their_row.size);
    });
    bind_owned(my_labels_cells, *this, *this, [](P& p) {
        return kLabels.solve(labels_box<&P::my_lang_label, &P::my_lang_help>(p, kV), p.defaults_cells.get().my_row.size);
    });
    bind_owned(permissions_cells, *this, *this, [](P& p) {
        return kPermissionsCard.solve(permissions_box(p, kV), p.column_cells.get().permissions.size);
    });
    bind_owned(info_cells, *this, *this,
               [](P& p) { return kInfoCard.solve(info_box(p, kV), p.column_cells.get().info.size); });
    bind_owned(links_cells, *this, *this, [](P& p) { return kLinksRow.solve(links_box(p, kH), p.inner_width()); });

    // Texts, styles, handlers and widget placement are set after all layout bindings exist. Some
    // of them, such as the logout height, read solved cells.
    init_account_section();
    init_info_section();
}

// Looks, texts, widgets and handlers of the upper half: the account and the default languages.
void SettingsPage::init_account_section() {
    page_title.text.set("설정");
    style::apply(page_title, style::type::page_title, style::palette::text);
    // The info card is styled in `init_info_section`, and only the other three cards are styled
    // here.
    for (RectangleItem* card : {&account_card, &defaults_card, &permissions_card}) style::apply(*card, style::card);
    account_heading.text.set("계정");
    defaults_heading.text.set("기본 설정");
    for (TextItem* heading : {&account_heading, &defaults_heading})
        style::apply(*heading, style::type::card_heading, style::palette::text_tertiary);
    style::apply(account_name, style::type::account_name, style::palette::text);
    style::apply(account_email, style::type::small, style::palette::text_tertiary);
    // Shows `kUnnamed` whenever the signed-in name is empty, so the name line is never blank.
    bind_owned(account_name.text, *this, *this, [](P& p) -> std::string {
        const std::string& name = p.app_state().user_name.get();
        return name.empty() ? kUnnamed : name;
    });
    bind_owned(account_email.text, *this, *this, [](P& p) { return p.app_state().user_email.get(); });

    logout_button.style.set(ButtonStyle::Secondary);
    logout_button.text.set("로그아웃");
    // The page changes no state itself. It only calls the app state's logout action.
    logout_button.clicked.set_handler([this] { app_state().logout.call(); });
    // The button's x follows the logout span of the solved account row. Its y is 0 inside that
    // row.
    bind_x<&P::account_row_cells, &AccountRow::logout>(logout_button, *this);
    logout_button.y.set(0);
    // The height is at least `kControlFloor` even when the solved row is shorter.
    bind_owned(logout_button.height, *this, *this,
               [](P& p) { return std::max(p.account_cells.get().row.size, kControlFloor); });

    their_lang_label.text.set("상대 언어");
    their_lang_help.text.set("새 회의를 시작할 때 처음 고르는 언어예요.");
    my_lang_label.text.set("읽는 언어");
    my_lang_help.text.set("상대 말이 이 언어로 적혀요. 답변 제안의 뜻풀이는 아직 한국어예요.");
    for (TextItem* label : {&their_lang_label, &my_lang_label})
        style::apply(*label, style::type::body_strong, style::palette::text);
    for (TextItem* help : {&their_lang_help, &my_lang_help})
        style::apply(*help, style::type::small, style::palette::text_tertiary);

    // Each selector's x follows its solved span in its own row. The height is fixed at
    // `kControlFloor`, which matches the exact floor used for `their_row_v` and `my_row_v`.
    bind_x<&P::their_row_cells, &DefaultLanguageRow::selector>(language_pair.their, *this);
    bind_x<&P::my_row_cells, &DefaultLanguageRow::selector>(language_pair.mine, *this);
    for (LanguageSelector* s : {&language_pair.their, &language_pair.mine}) {
        s->y.set(0);
        s->height.set(kControlFloor);
    }
}

void SettingsPage::init_info_section() {
    style::apply(info_card, style::card);
    permissions_heading.text.set("권한과 데이터");
    info_heading.text.set("앱 정보");
    for (TextItem* heading : {&permissions_heading, &info_heading})
        style::apply(*heading, style::type::card_heading, style::palette::text_tertiary);
    style::apply(version_line, style::type::body_strong, style::palette::text);
    // The version line follows `app_version`, so a changed version string updates the text.
    bind_owned(version_line.text, *this, *this,
               [](P& p) { return std::string("미레복스 PC 앱 ") + p.app_state().app_version.get(); });
    about_line.text.set(kAbout);
    style::apply(about_line, style::type::small, style::palette::text_tertiary);
    terms_link.text.set("이용약관");
    privacy_link.text.set("개인정보 처리방침");
    for (TextItem* link : {&terms_link, &privacy_link}) style::apply(*link, style::type::small, style::palette::accent);
    // Each touch area is a child of its link text and covers it fully (see `own_item_rect`),
    // giving both links a pointer cursor and a click target.
    for (PointerAreaItem* touch : {&terms_touch, &privacy_touch}) touch->cursor.set(CursorShape::Pointer);
    // Each link passes a site-relative path to `open_web_path`. Opening it is left to the app
    // state.
    terms_touch.clicked.set_handler([this] { app_state().open_web_path.call(kTermsPath); });
    privacy_touch.clicked.set_handler([this] { app_state().open_web_path.call(kPrivacyPath); });
}

// Down, there is one cell per model row, so cell i lines up with span i in the solved card. A row
// with no instance yet stays a default `LayoutConstraints`. Across, only existing rows count. For
// example, 5 model rows with 3 instances give 5 cells down and 3 across.
std::vector<LayoutConstraints> SettingsPage::permission_row_cells(Orientation o) const {
    permissions.range();
    // Down: every row of the model, a row without an instance yet as a neutral cell; across:
    // the rows that exist.
    std::vector<LayoutConstraints> cells(o == Orientation::Vertical ? permissions.count() : 0);
    for (std::size_t i = 0; i < permissions.count(); ++i) {
        const TreeHandle* row = permissions.instance_at(i);
        if (row == nullptr) continue;
        // Every instance the repeater holds is taken to be a `PermissionRow`.
        const auto* r = static_cast<PermissionRow*>(row->get());
        if (o == Orientation::Vertical) cells[i] = r->row_vertical.get();
        else cells.push_back(r->row_horizontal.get());
    }
    return cells;
}

// Each permission row reads its own span from the solved card through this method, by index.
Span SettingsPage::permission_row(std::int32_t index) const { return span_at(permissions_cells.get().rows, index); }

ItemRect SettingsPage::own_item_rect(std::uint32_t node) const {
    // With W = 800: card_w = 800 − 64 = 736 and inner = 800 − 100 = 700. Cards sit at x = 32, and
    // their contents sit at x = 18 inside them.
    const float w = viewport_width.get();
    const float card_w = w - 2 * kPad;
    const float inner = inner_width();
    const SettingsColumn& col = column_cells.get();
    const AccountCard& acc = account_cells.get();
    const AccountRow& row = account_row_cells.get();
    const AccountNames& names = names_cells.get();
    const DefaultsCard& def = defaults_cells.get();
    const DefaultLanguageRow& their_row = their_row_cells.get();
    const DefaultLanguageRow& my_row = my_row_cells.get();
    const DefaultLanguageLabels& their_labels = their_labels_cells.get();
    const DefaultLanguageLabels& my_labels = my_labels_cells.get();
    const InfoCard& info = info_cells.get();
    const InfoLinks& links = links_cells.get();
    // Three frames: `card` is relative to the page column, `in_card` to a card, and `in_row` to a
    // row, taking the width of the row's own cell.
    const auto card = [&](Span s) { return ItemRect{kPad, s.pos, card_w, s.size}; };
    const auto in_card = [&](Span s) { return ItemRect{kCard, s.pos, inner, s.size}; };
    const auto in_row = [](Span s, float width) { return ItemRect{0, s.pos, width, s.size}; };
    // A link takes its solved x and width in the links row and the row's full height. Its touch
    // area sits at 0,0 inside it with the same size.
    const auto link = [&](Span s) { return ItemRect{s.pos, 0, s.size, info.links.size}; };
    const auto touch = [&](Span s) { return ItemRect{0, 0, s.size, info.links.size}; };
    using P = SettingsPage;
    switch (node) {
        case node_of<&P::root>(): return page_rect(*this);
        // The scroll area fills the page, while the page column is the full content size, W by H,
        // which can be larger.
        case node_of<&P::scroll_area>(): return {0, 0, page_width.get(), page_height.get()};
        // The backend shifts the scroll area's content by its scroll position.
        case node_of<&P::page_column>(): return {0, 0, w, viewport_height.get()};
        case node_of<&P::page_title>(): return card(col.title);
        case node_of<&P::account_card>(): return card(col.account);
        case node_of<&P::defaults_card>(): return card(col.defaults);
        case node_of<&P::permissions_card>(): return card(col.permissions);
        case node_of<&P::info_card>(): return card(col.info);
        case node_of<&P::account_heading>(): return in_card(acc.heading);
        case node_of<&P::account_row>(): return in_card(acc.row);
        // The names block sits at its solved x in the account row and takes the row's full height.
        case node_of<&P::account_names>(): return {row.names.pos, 0, row.names.size, acc.row.size};
        case node_of<&P::account_name>(): return in_row(names.name, row.names.size);
        case node_of<&P::account_email>(): return in_row(names.email, row.names.size);
        case node_of<&P::defaults_heading>(): return in_card(def.heading);
        case node_of<&P::their_lang_row>(): return in_card(def.their_row);
        case node_of<&P::my_lang_row>(): return in_card(def.my_row);
        case node_of<&P::their_lang_labels>():
            return {their_row.labels.pos, 0, their_row.labels.size, def.their_row.size};
        case node_of<&P::their_lang_label>(): return in_row(their_labels.label, their_row.labels.size);
        case node_of<&P::their_lang_help>(): return in_row(their_labels.help, their_row.labels.size);
        case node_of<&P::my_lang_labels>(): return {my_row.labels.pos, 0, my_row.labels.size, def.my_row.size};
        case node_of<&P::my_lang_label>(): return in_row(my_labels.label, my_row.labels.size);
        case node_of<&P::my_lang_help>(): return in_row(my_labels.help, my_row.labels.size);
        case node_of<&P::permissions_heading>(): return in_card(permissions_cells.get().heading);
        case node_of<&P::info_heading>(): return in_card(info.heading);
        case node_of<&P::version_line>(): return in_card(info.version);
        case node_of<&P::about_line>(): return in_card(info.about);
        case node_of<&P::links_row>(): return in_card(info.links);
        case node_of<&P::terms_link>(): return link(links.terms);
        case node_of<&P::privacy_link>(): return link(links.privacy);
        case node_of<&P::terms_touch>(): return touch(links.terms);
        case node_of<&P::privacy_touch>(): return touch(links.privacy);
        default: return {};
    }
}

bool SettingsPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only LABEL requests are served. Nodes without text, and any other kind, return false.
    if (kind != LABEL) return false;
    const TextItem* t = nullptr;
    using P = SettingsPage;
    switch (node) {
        case node_of<&P::page_title>(): t = &page_title; break;
        case node_of<&P::account_heading>(): t = &account_heading; break;
        case node_of<&P::account_name>(): t = &account_name; break;
        // The e-mail label is read straight from the app state instead of from the text item.
        case node_of<&P::account_email>(): out = app_state().user_email.get(); return true;
        case node_of<&P::defaults_heading>(): t = &defaults_heading; break;
        case node_of<&P::their_lang_label>(): t = &their_lang_label; break;
        case node_of<&P::their_lang_help>(): t = &their_lang_help; break;
        case node_of<&P::my_lang_label>(): t = &my_lang_label; break;
        case node_of<&P::my_lang_help>(): t = &my_lang_help; break;
        case node_of<&P::permissions_heading>(): t = &permissions_heading; break;
        case node_of<&P::info_heading>(): t = &info_heading; break;
        case node_of<&P::version_line>(): t = &version_line; break;
        case node_of<&P::about_line>(): t = &about_line; break;
        case node_of<&P::terms_link>(): t = &terms_link; break;
        case node_of<&P::privacy_link>(): t = &privacy_link; break;
        default: return false;
    }
    out = t->text.get();
    return true;
}

// The page reports no min, only a capped max, a non-negative preferred size and stretch 1. The
// column's min is applied through `viewport_width` and `viewport_height`, and the scroll area
// shows whatever does not fit.
LayoutConstraints SettingsPage::layout_constraints(std::uint8_t orientation) const {
    const LayoutConstraints& box =
        orientation_from(orientation) == Orientation::Horizontal ? column_h.get() : column_v.get();
    LayoutConstraints c;
    // The packed column reports `kMaxFloat` as its max, so this cap bounds the value the page
    // reports.
    c.max = std::min(box.max, kMaxFloat);
    c.preferred = std::max(box.preferred, 0.0f);
    c.stretch = 1;
    return c;
}

}  // namespace mirevox::ui
