// Small host trees that embed the shared widgets, one kind each, filling the rectangle their parent
// gives them (`Placement`). The widget tests build them on the component harness, the gallery
// renders them, and they show how a host embeds a widget.
#pragma once

#include <array>
#include <cstdint>

#include "ui/structure/widget.h"
#include "ui/widgets/button.h"
#include "ui/widgets/language_pair.h"
#include "ui/widgets/language_selector.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/text_field.h"

namespace mirevox::ui::testing {

// The rectangle of the host's root: what its parent gave it, or nothing once the parent is gone.
template <class D>
class FillingHost : public WidgetHost<D> {
public:
    EmptyItem area;
    ItemRect own_item_rect(std::uint32_t node) const {
        const Placement* p = this->template owner_as<Placement>();
        return node == 0 && p != nullptr ? p->rect() : ItemRect{};
    }
};

// A Button and a Badge.
class ButtonHost : public FillingHost<ButtonHost> {
public:
    Button button;
    Badge badge;
    using HostedWidgets = Widgets<&ButtonHost::button, &ButtonHost::badge>;
    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&ButtonHost::area>(0)}, Button::nodes<&ButtonHost::button>(1),
                            Badge::nodes<&ButtonHost::badge>(1));
    }
    void init() {
        init_widget<&ButtonHost::button>();
        init_widget<&ButtonHost::badge>();
    }
};

// A TextField (its placeholder is the host's dynamic node 0).
class FieldHost : public FillingHost<FieldHost> {
public:
    TextField field;
    using HostedWidgets = Widgets<&FieldHost::field>;
    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&FieldHost::area>(0)}, TextField::nodes<&FieldHost::field>(1, 0));
    }
    static constexpr auto dynamic_nodes() { return std::array{TextField::placeholder_node<&FieldHost::field>()}; }
    void init() { init_widget<&FieldHost::field>(); }
};

// A LanguageSelector (its caption is the host's dynamic node 0).
class SelectorHost : public FillingHost<SelectorHost> {
public:
    LanguageSelector selector;
    using HostedWidgets = Widgets<&SelectorHost::selector>;
    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&SelectorHost::area>(0)},
                            LanguageSelector::nodes<&SelectorHost::selector>(1, 0));
    }
    static constexpr auto dynamic_nodes() {
        return std::array{LanguageSelector::caption_node<&SelectorHost::selector>()};
    }
    void init() { init_widget<&SelectorHost::selector>(); }
};

// A LanguagePair whose two selectors stand apart, each in a column of its own under a label of
// the host (their captions are the host's dynamic nodes 0 and 1).
class PairHost : public FillingHost<PairHost> {
public:
    EmptyItem their_column, my_column;
    TextItem their_label, my_label;
    LanguagePair pair;
    using HostedWidgets = Widgets<&PairHost::pair>;
    static constexpr auto nodes() {
        using H = PairHost;
        return concat_nodes(std::array{item<&H::area>(0), item<&H::their_column>(1), item<&H::their_label>(2)},
                            LanguageSelector::nodes<&H::pair, &LanguagePair::their>(2, 0),
                            std::array{item<&H::my_column>(1), item<&H::my_label>(2)},
                            LanguageSelector::nodes<&H::pair, &LanguagePair::mine>(2, 1));
    }
    static constexpr auto dynamic_nodes() { return LanguagePair::caption_nodes<&PairHost::pair>(); }
    void init() { init_widget<&PairHost::pair>(); }
    ItemRect own_item_rect(std::uint32_t node) const {
        if (node == node_of<&PairHost::their_label>() || node == node_of<&PairHost::my_label>()) return {0, 0, 80, 20};
        return FillingHost<PairHost>::own_item_rect(node);
    }
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
        if (node != node_of<&PairHost::their_label>() || kind != LABEL) return false;
        out = their_label.text.get();
        return true;
    }
};

// A SegmentedControl (its segments are the host's dynamic node 0).
class SegmentsHost : public FillingHost<SegmentsHost> {
public:
    SegmentedControl control;
    using HostedWidgets = Widgets<&SegmentsHost::control>;
    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&SegmentsHost::area>(0)},
                            SegmentedControl::nodes<&SegmentsHost::control>(1, 0));
    }
    static constexpr auto dynamic_nodes() {
        return std::array{SegmentedControl::segments_node<&SegmentsHost::control>()};
    }
    void init() { init_widget<&SegmentsHost::control>(); }
};

}  // namespace mirevox::ui::testing
