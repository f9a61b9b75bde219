// A small root tree that holds the live meeting page's two lists without the page around them:
// transcript rows over AppState.transcript and suggestion cards over AppState.suggestions, each
// list as wide as the test says and stacked as the page stacks them. The window is headless and
// measures with the fake measurer (0.5 x size per character, lines 1.5 x size high).
#pragma once

#include <array>
#include <memory>

#include "ui/app_state/app_state.h"
#include "ui/pages/live_meeting/row_lists.h"
#include "ui/pages/live_meeting/suggestion_card.h"
#include "ui/pages/live_meeting/transcript_row.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/headless.h"

namespace mirevox::ui::testing {

struct RowsHost : TreeKind<RowsHost> {
    static constexpr bool is_root = true;
    EmptyItem root;
    TranscriptList transcript;
    RowRepeater<MeetingTranscriptRow> rows;
    CardList cards_list;
    RowRepeater<SuggestionCard> cards;

    static constexpr auto nodes() { return std::array{item<&RowsHost::root>(0), dynamic(1, 0), dynamic(1, 1)}; }
    static void* transcript_of(TreeObject* t) { return &static_cast<RowsHost*>(t)->transcript; }
    static void* cards_of(TreeObject* t) { return &static_cast<RowsHost*>(t)->cards_list; }
    static constexpr auto dynamic_nodes() {
        return std::array{repeater_node<&RowsHost::rows>(&transcript_of), repeater_node<&RowsHost::cards>(&cards_of)};
    }
    void init() {
        bind_required(rows.model, *this, *this, [](RowsHost& h) { return h.app_state().transcript.get(); });
        bind_required(cards.model, *this, *this, [](RowsHost& h) { return h.app_state().suggestions.get(); });
        transcript.row_width.set(216);
        cards_list.row_width.set(284);
        bind(transcript.layout, [this] {
            auto cells = row_cells(rows);
            return stack_rows(cells, BoxParams{2, 0, 90, Alignment::Start}, 0);
        });
        bind(cards_list.layout, [this] {
            auto cells = row_cells(cards);
            return stack_rows(cells, BoxParams{8, 0, 0, Alignment::Start}, 0);
        });
    }
};

struct RowsWindow {
    std::shared_ptr<HeadlessContext> context = std::make_shared<HeadlessContext>();
    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;

    RowsWindow() {
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = context;
        root = create_root<RowsHost>(globals);
    }
    AppState& state() { return *globals->app_state; }
    RowsHost& host() { return *static_cast<RowsHost*>(root.get()); }
    void update() { root.table()->update_dynamic_nodes(root.get()); }
    FakeTextMeasurer& measurer() {
        return std::static_pointer_cast<HeadlessBackend>(*shared_window_handle(*globals))->measurer;
    }
    MeetingTranscriptRow& row(std::size_t i) {
        return *static_cast<MeetingTranscriptRow*>(host().rows.instance_at(i)->get());
    }
    SuggestionCard& card(std::size_t i) { return *static_cast<SuggestionCard*>(host().cards.instance_at(i)->get()); }
    // The rows as the window is given them: synced into the model the list shows.
    void show(std::vector<TranscriptLine> lines) {
        sync_rows(state().transcript, std::move(lines));
        update();
    }
    void show(std::vector<SuggestionRow> cards) {
        state().suggestions.set(make_model(std::move(cards)));
        update();
    }
};

}  // namespace mirevox::ui::testing
