// Small host trees that embed the shared widgets, one kind each, filling the rectangle their parent
// gives them (`Placement`). The widget tests build them on the component harness, the gallery
// renders them, and they show how a host embeds a widget.
#pragma once

#include <array>
#include <cstdint>

#include "ui/structure/widget.h"
#include "ui/widgets/button.h"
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
