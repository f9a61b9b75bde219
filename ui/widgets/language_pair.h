// LanguagePair, the two language selectors with which the user sets the session's languages:
// `their`, the language the other party speaks, and `mine`, the language the user reads. Each
// shows AppState's options, code and name of its language and raises `their_lang_changed` or
// `my_lang_changed` with the code chosen; the host gives the captions it wants ("상대", "읽기")
// and places the two boxes, side by side or apart.
//
// A widget made of widgets (ui/structure/widget.h): the host lists the pair in its
// `HostedWidgets`, its node blocks where it places the selectors (`nodes` for the two side by
// side, or `LanguageSelector::nodes<&Host::field, &LanguagePair::their>(depth, index)` for one),
// the two caption nodes at consecutive dynamic indices, and calls `init_widget<&Host::field>()`.
#pragma once

#include <array>
#include <cstdint>

#include "ui/structure/widget.h"
#include "ui/widgets/language_selector.h"

namespace mirevox::ui {

class LanguagePair {
public:
    LanguageSelector their;
    LanguageSelector mine;
    using Parts = Widgets<&LanguagePair::their, &LanguagePair::mine>;

    // The two selectors side by side at `depth`; their captions at the two dynamic indices.
    template <auto Field>
    static constexpr auto nodes(std::uint8_t depth, std::uint32_t their_caption, std::uint32_t my_caption) {
        return concat_nodes(LanguageSelector::nodes<Field, &LanguagePair::their>(depth, their_caption),
                            LanguageSelector::nodes<Field, &LanguagePair::mine>(depth, my_caption));
    }
    // The caption nodes, the other party's first.
    template <auto Field>
    static constexpr std::array<DynamicNodeDesc, 2> caption_nodes() {
        return {LanguageSelector::caption_node<Field, &LanguagePair::their>(),
                LanguageSelector::caption_node<Field, &LanguagePair::mine>()};
    }

    // Binds both selectors to the session's languages of `host`'s AppState.
    void init(TreeInstance& host);
};

}  // namespace mirevox::ui
