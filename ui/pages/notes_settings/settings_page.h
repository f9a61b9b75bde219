// The page "settings": one scrolling column with the title, the account card (name, e-mail,
// "로그아웃"), the default language pair, what the app accesses and why, and the app's version with
// the two legal links. It reads AppState and raises `logout`, `their_lang_changed`,
// `my_lang_changed` and `open_web_path`; it writes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/structure/box.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"
#include "ui/toolkit/model.h"
#include "ui/widgets/button.h"
#include "ui/widgets/language_pair.h"

namespace mirevox::ui {

// One row of the permissions list: the access and how it is used.
struct PermissionItem {
    std::string title;
    std::string description;
    bool operator==(const PermissionItem&) const = default;
};

// A permission row across: the access's name, then its use.
struct PermissionColumns {
    Span title, description;
    bool operator==(const PermissionColumns&) const = default;
};

// The page's column down: the title, then the four cards.
struct SettingsColumn {
    Span title, account, defaults, permissions, info;
    bool operator==(const SettingsColumn&) const = default;
};

// The account card down: its heading, then the row of names and the logout button.
struct AccountCard {
    Span heading, row;
    bool operator==(const AccountCard&) const = default;
};

// The account row across: the names, then the logout button.
struct AccountRow {
    Span names, logout;
    bool operator==(const AccountRow&) const = default;
};

// The names down: the user's name, then the e-mail address.
struct AccountNames {
    Span name, email;
    bool operator==(const AccountNames&) const = default;
};

// The defaults card down: its heading, the other person's language row, the user's.
struct DefaultsCard {
    Span heading, their_row, my_row;
    bool operator==(const DefaultsCard&) const = default;
};

// A default language row across: its labels, then its selector.
struct DefaultLanguageRow {
    Span labels, selector;
    bool operator==(const DefaultLanguageRow&) const = default;
};

// A default language row's labels down: the label, then the help line.
struct DefaultLanguageLabels {
    Span label, help;
    bool operator==(const DefaultLanguageLabels&) const = default;
};

// The permissions card down: its heading, then one span per row.
struct PermissionsCard {
    Span heading;
    std::vector<Span> rows;
    bool operator==(const PermissionsCard&) const = default;
};

// The information card down: its heading, the version, the about line, the links.
struct InfoCard {
    Span heading, version, about, links;
    bool operator==(const InfoCard&) const = default;
};

// The links across: the terms, then the privacy policy.
struct InfoLinks {
    Span terms, privacy;
    bool operator==(const InfoLinks&) const = default;
};

class SettingsPage;

// The access's name in a 100 px column, its use wrapped to the rest of the card's width.
class PermissionRow : public RowTree<PermissionRow, PermissionItem> {
public:
    static constexpr float kTitleWidth = 100;
    static constexpr float kGap = 16;
    EmptyItem root;
    TextItem title;
    WrappingTextItem description;
    Property<PermissionColumns> cells;
    Property<LayoutConstraints> row_horizontal;
    Property<LayoutConstraints> row_vertical;

    static constexpr auto nodes() {
        return std::array{item<&PermissionRow::root>(0), item<&PermissionRow::title>(1),
                          item<&PermissionRow::description>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

private:
    float inner_width() const;
    float row_height() const;
};

class SettingsPage : public WidgetHost<SettingsPage> {
public:
    static constexpr float kPagePadding = 32;
    static constexpr float kCardPadding = 18;
    static constexpr float kControlFloor = style::size::control_height;
    static constexpr const char* kUnnamed = "미레복스 계정";
    static constexpr const char* kTermsPath = "/ko/legal/terms";
    static constexpr const char* kPrivacyPath = "/ko/legal/privacy";
    static constexpr const char* kAbout = "C++로 만든 네이티브 앱 · UI Qt (https://www.qt.io) · 글꼴 Pretendard (SIL OFL)";

    EmptyItem root;
    ScrollAreaItem scroll_area;
    EmptyItem page_column;
    TextItem page_title;
    RectangleItem account_card, defaults_card, permissions_card, info_card;
    TextItem account_heading;
    EmptyItem account_row, account_names;
    Button logout_button;
    TextItem account_name, account_email;
    TextItem defaults_heading;
    EmptyItem their_lang_row, my_lang_row, their_lang_labels, my_lang_labels;
    LanguagePair language_pair;
    TextItem their_lang_label, their_lang_help, my_lang_label, my_lang_help;
    TextItem permissions_heading;
    TextItem info_heading, version_line, about_line;
    EmptyItem links_row;
    TextItem terms_link, privacy_link;
    PointerAreaItem terms_touch, privacy_touch;
    RowRepeater<PermissionRow> permissions;  // dynamic 0
    using HostedWidgets = Widgets<&SettingsPage::logout_button, &SettingsPage::language_pair>;

    Property<float> page_width;
    Property<float> page_height;
    Property<float> viewport_width;   // W
    Property<float> viewport_height;  // H
    // Solved boxes.
    Property<SettingsColumn> column_cells;
    Property<AccountCard> account_cells;
    Property<AccountRow> account_row_cells;
    Property<AccountNames> names_cells;
    Property<DefaultsCard> defaults_cells;
    Property<DefaultLanguageRow> their_row_cells, my_row_cells;
    Property<DefaultLanguageLabels> their_labels_cells, my_labels_cells;
    Property<PermissionsCard> permissions_cells;
    Property<InfoCard> info_cells;
    Property<InfoLinks> links_cells;
    // Box constraints (h: horizontal, v: vertical).
    Property<LayoutConstraints> column_h, column_v, account_h, account_v, account_row_h, account_row_v, names_h,
        names_v, defaults_h, defaults_v, their_row_h, their_row_v, my_row_h, my_row_v, their_labels_h,
        their_labels_v, my_labels_h, my_labels_v, permissions_h, permissions_v, info_h, info_v, links_h, links_v;

    static constexpr auto nodes() {
        using P = SettingsPage;
        return concat_nodes(
            std::array{item<&P::root>(0), item<&P::scroll_area>(1), item<&P::page_column>(2), item<&P::page_title>(3),
                       item<&P::account_card>(3), item<&P::account_heading>(4), item<&P::account_row>(4),
                       item<&P::account_names>(5), item<&P::account_name>(6), item<&P::account_email>(6)},
            Button::nodes<&P::logout_button>(5),
            std::array{item<&P::defaults_card>(3), item<&P::defaults_heading>(4), item<&P::their_lang_row>(4),
                       item<&P::their_lang_labels>(5), item<&P::their_lang_label>(6), item<&P::their_lang_help>(6)},
            LanguageSelector::nodes<&P::language_pair, &LanguagePair::their>(5, 1),
            std::array{item<&P::my_lang_row>(4), item<&P::my_lang_labels>(5), item<&P::my_lang_label>(6),
                       item<&P::my_lang_help>(6)},
            LanguageSelector::nodes<&P::language_pair, &LanguagePair::mine>(5, 2),
            std::array{item<&P::permissions_card>(3), item<&P::permissions_heading>(4), dynamic(4, 0),
                       item<&P::info_card>(3), item<&P::info_heading>(4), item<&P::version_line>(4),
                       item<&P::about_line>(4), item<&P::links_row>(4), item<&P::terms_link>(5),
                       item<&P::terms_touch>(6), item<&P::privacy_link>(5), item<&P::privacy_touch>(6)});
    }
    static constexpr auto dynamic_nodes() {
        using P = SettingsPage;
        return concat_dynamic(std::array{repeater_node<&P::permissions>()},
                              LanguagePair::caption_nodes<&P::language_pair>());
    }

    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

    // The five rows of the permissions list, in order.
    static ModelHandle<PermissionItem> permission_items();
    // What the permission rows read.
    float inner_width() const { return viewport_width.get() - 2 * (kPagePadding + kCardPadding); }
    Span permission_row(std::int32_t index) const;
    // The permission rows' constraints along one orientation.
    std::vector<LayoutConstraints> permission_row_cells(Orientation o) const;

private:
    void init_account_section();
    void init_info_section();
};

}  // namespace mirevox::ui
