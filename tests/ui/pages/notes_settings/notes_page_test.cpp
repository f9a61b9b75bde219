#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/app_state/app_state.h"
#include "ui/pages/notes_settings/notes_page.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui::testing {
namespace {

using N = NotesPage;
constexpr std::uint32_t kFolderButton = node_of<&N::folder_button, &Button::frame>();
constexpr std::uint32_t kFolderLabel = node_of<&N::folder_button, &Button::label>();
constexpr std::uint32_t kList = node_of<&N::list>();

std::vector<NoteHit> hit_rows(std::size_t n) {
    std::vector<NoteHit> rows;
    for (std::size_t i = 0; i < n; ++i)
        rows.push_back({"노트 " + std::to_string(i + 1), "회의록", "회의에서 정한 내용을 적은 노트 " + std::to_string(i)});
    return rows;
}
ModelHandle<NoteHit> hits(std::size_t n) { return make_model<NoteHit>(hit_rows(n)); }

class NotesPageTest : public ::testing::Test {
protected:
    explicit NotesPageTest(Measure m = Measure::Real) : h(964, 740, m) {}
    NotesPage& page() { return h.component(); }
    void link(std::string path, ModelHandle<NoteHit> notes) {
        h.state().vault_path.set(std::move(path));
        h.state().notes.set(std::move(notes));
        h.sync();
    }
    // Lets the page measure its notes over as many turns of the event loop as it asks for; answers
    // how many it took.
    int measure_every_note() {
        int turns = 0;
        for (; page().notes_standing_in() > 0 && turns < 100; ++turns) h.finish_later_work(1);
        return turns;
    }
    template <class T>
    T* part(std::uint32_t dynamic_index, std::uint64_t i = 0) {
        return static_cast<T*>(HarnessWindow::instance(page(), dynamic_index, i));
    }
    ComponentHarness<NotesPage> h;
};

class NotesPageGeometry : public NotesPageTest {
protected:
    NotesPageGeometry() : NotesPageTest(Measure::Fake) {}
};

TEST_F(NotesPageTest, WithoutAFolderOnlyTheButtonToPickOne) {
    h.sync();
    EXPECT_EQ(part<VaultBar>(0), nullptr);
    EXPECT_EQ(part<NoteCount>(1), nullptr);
    EXPECT_EQ(part<NoteSearch>(2), nullptr);
    const auto items = h.accessible();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].label, "내 노트");
    EXPECT_EQ(items[1].label, NotesPage::kExplanation);
    EXPECT_EQ(items[2].label, "노트 폴더 고르기");
    EXPECT_EQ(h.pixel(h.rect(page(), kFolderButton).topLeft() + QPointF(6, 20)), 0x2F6BFFu);
    h.click(h.rect(page(), kFolderButton).center());
    EXPECT_EQ(h.count("pick_vault"), 1);

    // Rows do not depend on the folder: listed all the same.
    h.state().notes.set(hits(2));
    h.sync();
    EXPECT_NE(part<NoteRow>(3, 1), nullptr);
}

TEST_F(NotesPageTest, ALinkedFolderShowsTheBarTheCountAndTheSearchTogether) {
    link("C:/notes", hits(3));
    ASSERT_NE(part<VaultBar>(0), nullptr);
    ASSERT_NE(part<NoteCount>(1), nullptr);
    ASSERT_NE(part<NoteSearch>(2), nullptr);
    EXPECT_EQ(page().folder_button.text.get(), "다른 폴더 고르기");
    EXPECT_EQ(part<NoteCount>(1)->text.text.get(), "C:/notes · 노트 3개");
    h.state().notes.set(hits(1234));
    EXPECT_EQ(part<NoteCount>(1)->text.text.get(), "C:/notes · 노트 1234개");
    h.state().notes.set(ModelHandle<NoteHit>{});
    EXPECT_EQ(part<NoteCount>(1)->text.text.get(), "C:/notes · 노트 0개");

    // The bar stands 10 right of the folder button, as high as it, never under 40.
    const QRectF button = h.rect(page(), kFolderButton);
    const QRectF bar = h.rect(*part<VaultBar>(0), 0);
    EXPECT_DOUBLE_EQ(bar.left(), button.right() + 10);
    EXPECT_EQ(bar.height(), button.height());
    EXPECT_GE(bar.height(), 40);
    h.click(bar.center());
    EXPECT_EQ(h.count("disconnect_vault"), 1);

    h.state().vault_path.set("");
    h.sync();
    EXPECT_EQ(part<VaultBar>(0), nullptr);
    EXPECT_EQ(part<NoteCount>(1), nullptr);
    EXPECT_EQ(part<NoteSearch>(2), nullptr);
    EXPECT_EQ(page().folder_button.text.get(), "노트 폴더 고르기");
}

TEST_F(NotesPageTest, EveryEditSearchesWithTheWholeQuery) {
    link("/notes", hits(3));
    auto* search = part<NoteSearch>(2);
    ASSERT_NE(search, nullptr);
    h.click(h.rect(*search, 0).center());
    h.type("a");
    h.type("b");
    h.key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    h.key(Qt::Key_Return, Qt::NoModifier, "\r");  // Enter searches nothing more
    h.commit("한");
    EXPECT_EQ(h.args_of("note_search"),
              (std::vector<std::vector<std::string>>{{"a"}, {"ab"}, {"a"}, {"a한"}}));
    EXPECT_EQ(h.state().note_query.get(), "a한");

    // Assistive technology sets the value as typing would.
    search->run_accessible_action(node_of<&NoteSearch::field, &TextField::input>(), AccessibleAction{5, "노트", 0, 0});
    EXPECT_EQ(h.args_of("note_search").back(), std::vector<std::string>{"노트"});

    // A new search box (folder linked again) shows the query and searches nothing by itself.
    h.clear_calls();
    h.state().vault_path.set("");
    h.sync();
    h.state().vault_path.set("/notes");
    h.sync();
    ASSERT_NE(part<NoteSearch>(2), nullptr);
    EXPECT_EQ(part<NoteSearch>(2)->field.text.get(), "노트");
    EXPECT_EQ(h.count("note_search"), 0);
}

// The query the window holds survives the field's first creation: the field shows it, the query
// keeps it, and typing goes on from it.
TEST_F(NotesPageTest, TheFirstSearchFieldShowsTheHeldQuery) {
    h.state().note_query.set("가격");
    link("/notes", hits(2));
    auto* search = part<NoteSearch>(2);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->field.text.get(), "가격");
    EXPECT_EQ(h.state().note_query.get(), "가격");
    EXPECT_EQ(h.count("note_search"), 0);
    const auto items = h.accessible();
    const auto input = std::find_if(items.begin(), items.end(), [](const auto& a) { return a.role == "text-input"; });
    ASSERT_NE(input, items.end());
    EXPECT_EQ(input->value, "가격");
    h.click(input->rect.center());
    h.key(Qt::Key_End);
    h.type("표");
    EXPECT_EQ(h.args_of("note_search"), (std::vector<std::vector<std::string>>{{"가격표"}}));
    EXPECT_EQ(h.state().note_query.get(), "가격표");
}

TEST_F(NotesPageTest, RowsShowKindTitleAndSnippetToScreenReaders) {
    link("/notes", make_model<NoteHit>({{"가격 정책", "결정", "무료 요금제는 월 60분"}, {"용어집", "", "STT"}}));
    auto* first = part<NoteRow>(3, 0);
    auto* second = part<NoteRow>(3, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<std::string> labels;
    for (const auto& item : h.accessible()) labels.push_back(item.label);
    for (const char* expected : {"결정", "가격 정책", "무료 요금제는 월 60분", "용어집", "STT"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), expected), labels.end()) << expected;
    // An empty kind leaves an empty badge 20 wide, 24 high.
    const QRectF badge = h.rect(*second, node_of<&NoteRow::badge, &Badge::pill>());
    EXPECT_EQ(badge.size(), QSizeF(20, 24));
    // A white card with a grey border.
    const QRectF card = h.rect(*first, 0);
    EXPECT_EQ(h.pixel(card.right() - 6, card.center().y()), 0xFFFFFFu);
}

TEST_F(NotesPageGeometry, ColumnPlacesEveryCellAndTheListTakesTheRest) {
    link("/notes", hits(2));
    // Fake text: 0.5 x size per character wide, 1.5 x size per line high.
    const QRectF title = h.rect(page(), node_of<&N::title>());
    EXPECT_EQ(title, QRectF(28, 28, 964 - 56, 33));  // 22 px: one line of 33
    const QRectF button = h.rect(page(), kFolderButton);
    EXPECT_EQ(button.left(), 28);
    EXPECT_GE(button.height(), 40);
    const QRectF list = h.rect(page(), kList);
    EXPECT_EQ(list.left(), 28);
    EXPECT_DOUBLE_EQ(list.bottom(), 740 - 28);  // the list's cell takes the height left over
    // Every row is one card of the same fixed height: max(24, two lines + 3) + 28.
    const QRectF row0 = h.rect(*part<NoteRow>(3, 0), 0);
    const QRectF row1 = h.rect(*part<NoteRow>(3, 1), 0);
    EXPECT_EQ(row0.height(), 14 * 1.5 + 12 * 1.5 + 3 + 28);
    EXPECT_DOUBLE_EQ(row1.top() - row0.bottom(), 6);
    EXPECT_EQ(row0.width(), list.width());
    EXPECT_EQ(h.rect(page(), kFolderLabel).isEmpty(), false);
}

TEST_F(NotesPageGeometry, ManyRowsScrollAndAnEmptyListDoesNot) {
    link("/notes", hits(40));
    const QRectF list = h.rect(page(), kList);
    EXPECT_GT(page().content_height.get(), list.height());
    const double before = h.rect(*part<NoteRow>(3, 3), 0).top();
    EXPECT_FALSE(h.rect(*part<NoteRow>(3, 0), 0).isNull());
    h.wheel(list.center(), -120);
    EXPECT_DOUBLE_EQ(h.rect(*part<NoteRow>(3, 3), 0).top(), before - 120);
    // Only the rows that reach into the list are walked (drawn, hit-tested, exposed): row 0 has
    // gone above it; row 39, far below, has no row at all (only those around the list are kept).
    ASSERT_NE(part<NoteRow>(3, 0), nullptr);
    EXPECT_TRUE(h.rect(*part<NoteRow>(3, 0), 0).isNull());
    EXPECT_EQ(part<NoteRow>(3, 39), nullptr);
    std::size_t exposed = 0;
    for (const auto& item : h.accessible()) exposed += item.label.rfind("회의에서 정한", 0) == 0 ? 1 : 0;
    EXPECT_GT(exposed, 0u);
    EXPECT_LT(exposed, 40u);

    h.state().notes.set(hits(0));
    h.sync();
    EXPECT_EQ(page().content_height.get(), h.rect(page(), kList).height());
}

TEST_F(NotesPageGeometry, OnlyRowsAroundTheListHaveARowAndScrolledToTheyComeBack) {
    link("/notes", hits(500));
    const QRectF list = h.rect(page(), kList);
    const auto kept = [&] {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < 500; ++i)
            if (part<NoteRow>(3, i) != nullptr) rows.push_back(i);
        return rows;
    };
    // From the top: the rows in view and a list's height below them, nothing further.
    std::vector<std::size_t> at_top = kept();
    ASSERT_FALSE(at_top.empty());
    EXPECT_EQ(at_top.front(), 0u);
    EXPECT_EQ(at_top.back() + 1 - at_top.front(), at_top.size());  // one run of rows
    EXPECT_GE(static_cast<double>(at_top.size()) * 76, 2 * list.height());
    EXPECT_LT(at_top.size(), 40u);
    const QRectF first = h.rect(*part<NoteRow>(3, 0), 0);
    EXPECT_EQ(first, QRectF(list.left(), list.top(), list.width(), 70));

    // A wheel step brings the next rows in; a jump to the end (a dragged scroll bar) keeps only
    // the last ones, laid out where they would have been all along.
    h.wheel(list.center(), -120);
    EXPECT_GT(kept().back(), at_top.back());
    page().list.viewport_y.set(-(page().content_height.get() - list.height()));
    h.sync();
    const std::vector<std::size_t> at_end = kept();
    ASSERT_FALSE(at_end.empty());
    EXPECT_EQ(at_end.back(), 499u);
    EXPECT_EQ(part<NoteRow>(3, 0), nullptr);
    const QRectF last = h.rect(*part<NoteRow>(3, 499), 0);
    EXPECT_DOUBLE_EQ(last.bottom(), list.bottom());
    EXPECT_DOUBLE_EQ(page().row_y(499), 499 * 76);
    bool exposed = false;
    for (const auto& item : h.accessible()) exposed = exposed || item.label == "노트 500";
    EXPECT_TRUE(exposed);

    // Back at the top the first rows are made again, in their old places.
    page().list.viewport_y.set(0);
    h.sync();
    EXPECT_EQ(kept(), at_top);
    EXPECT_EQ(h.rect(*part<NoteRow>(3, 0), 0), first);
    h.click(first.center());  // a row made again takes the pointer like any other
}

// The list's widths and heights come from the notes, so they must be what each row answers for
// itself, whichever notes have a row: as wide as the widest card, every card as high.
void expect_list_follows_its_rows(NotesPage& page, std::size_t n) {
    std::vector<LayoutConstraints> widths;
    for (std::size_t i = 0; i < n; ++i) {
        auto* row = static_cast<NoteRow*>(HarnessWindow::instance(page, 3, i));
        ASSERT_NE(row, nullptr) << i;
        widths.push_back(row->layout_constraints(0));
        EXPECT_EQ(page.row_height(static_cast<std::int32_t>(i)), row->layout_constraints(1).preferred) << i;
    }
    EXPECT_EQ(page.list_horizontal.get(), combine_across(widths, BoxParams{}));
}

const std::vector<NoteHit>& uneven_notes() {
    static const std::vector<NoteHit> notes{
        {"가격 정책", "결정", "무료 요금제는 월 60분"},
        {"용어집", "", "STT"},
        {"", "", ""},
        {"빈 노트", "참고", ""},
        {"한 글자", "guide", "x"},
        {std::string(150, 'T'), "회의록", "제목이 목록보다 넓은 노트"},
        {"짧은 제목", "인터뷰", std::string(400, 's')},
    };
    return notes;
}

TEST_F(NotesPageTest, TheListMeasuresNotesAsTheirRowsMeasureThemselves) {
    link("/notes", make_model<NoteHit>(std::vector<NoteHit>(uneven_notes())));
    expect_list_follows_its_rows(page(), uneven_notes().size());
    // The 150-character title does not fit: every card is widened to hold it whole.
    auto* wide = part<NoteRow>(3, 5);
    ASSERT_NE(wide, nullptr);
    const LayoutConstraints title = measure_text(*wide, wide->title, Orientation::Horizontal);
    EXPECT_GT(page().content_width.get(), page().list_width.get());
    EXPECT_GE(h.rect(*wide, node_of<&NoteRow::title>()).width(), std::ceil(title.preferred));
}

TEST_F(NotesPageGeometry, TheListMeasuresNotesAsTheirRowsMeasureThemselves) {
    link("/notes", make_model<NoteHit>(std::vector<NoteHit>(uneven_notes())));
    expect_list_follows_its_rows(page(), uneven_notes().size());
    // The widest card: a 3-letter badge (18 + 20), 12, 150 letters of 7, 14 on either side.
    EXPECT_EQ(page().content_width.get(), 38 + 150 * 7 + 40);
    EXPECT_EQ(page().list_horizontal.get().preferred, 38 + 400 * 6 + 40);  // the long snippet
}

TEST_F(NotesPageGeometry, ALongSearchIsMeasuredOverTurnsAndEndsAsIfMeasuredAtOnce) {
    // 1,000 notes never seen before; the one far below has a title wider than the list.
    std::vector<NoteHit> notes = hit_rows(1000);
    notes[900].title = std::string(200, 'W');
    link("/notes", make_model<NoteHit>(notes));
    const float narrow = page().list_width.get();
    const float wide = 38 + 200 * 7 + 40;
    EXPECT_GT(page().notes_standing_in(), 0u);
    EXPECT_EQ(page().content_width.get(), narrow);  // not counted until its turn
    EXPECT_GE(measure_every_note(), static_cast<int>(1000 / decltype(NotesPage::measuring)::kPerRound) - 1);
    EXPECT_EQ(page().notes_standing_in(), 0u);
    EXPECT_EQ(page().content_width.get(), wide);
    EXPECT_EQ(page().list_horizontal.get().min, wide);

    // One without it narrows the list again once its notes are measured; one that brings it into
    // view (the list scrolled to row 600) counts it at once.
    h.state().notes.set(hits(1000));
    h.sync();
    measure_every_note();
    EXPECT_EQ(page().content_width.get(), narrow);
    page().list.viewport_y.set(-600 * 76);
    h.sync();
    std::rotate(notes.begin(), notes.begin() + 300, notes.end());
    h.state().notes.set(make_model<NoteHit>(notes));
    h.sync();
    EXPECT_GT(page().notes_standing_in(), 0u);
    EXPECT_EQ(page().content_width.get(), wide);
}

TEST_F(NotesPageGeometry, ANarrowerPageWrapsTheExplanationAndGrowsItsHeight) {
    const LayoutConstraints wide = page().measured_layout(964);
    const LayoutConstraints narrow = page().measured_layout(400);
    EXPECT_GT(narrow.min, wide.min);
    EXPECT_GT(narrow.preferred, wide.preferred);
    EXPECT_EQ(narrow.stretch, 1);
}

}  // namespace
}  // namespace mirevox::ui::testing
