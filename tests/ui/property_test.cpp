#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/structure/bindings.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {
namespace {

TEST(Property, BindingIsLazyAndReevaluatedExactlyOncePerChange) {
    Property<int> a{1}, b{2};
    Property<int> sum, twice;
    int sum_evals = 0, twice_evals = 0;
    bind(sum, [&] {
        ++sum_evals;
        return a.get() + b.get();
    });
    bind(twice, [&] {
        ++twice_evals;
        return sum.get() * 2;
    });
    EXPECT_EQ(sum_evals, 0);  // nothing until read
    EXPECT_EQ(twice.get(), 6);
    EXPECT_EQ(twice.get(), 6);
    EXPECT_EQ(sum_evals, 1);
    EXPECT_EQ(twice_evals, 1);

    a.set(10);
    b.set(20);  // two writes, one re-evaluation at the next read
    EXPECT_EQ(sum_evals, 1);
    EXPECT_EQ(twice.get(), 60);
    EXPECT_EQ(sum_evals, 2);
    EXPECT_EQ(twice_evals, 2);

    a.set(10);  // the same value notifies nobody
    EXPECT_EQ(twice.get(), 60);
    EXPECT_EQ(sum_evals, 2);

    sum.set(1);  // a write replaces the binding for good
    a.set(0);
    EXPECT_EQ(twice.get(), 2);
    EXPECT_FALSE(sum.has_binding());
    EXPECT_EQ(sum_evals, 2);
}

TEST(Property, DependenciesFollowTheLastEvaluation) {
    Property<bool> use_a{true};
    Property<int> a{1}, b{2}, out;
    int evals = 0;
    bind(out, [&] {
        ++evals;
        return use_a.get() ? a.get() : b.get();
    });
    EXPECT_EQ(out.get(), 1);
    b.set(5);  // not read last time
    EXPECT_EQ(out.get(), 1);
    EXPECT_EQ(evals, 1);
    use_a.set(false);
    EXPECT_EQ(out.get(), 5);
    a.set(9);
    EXPECT_EQ(out.get(), 5);
    EXPECT_EQ(evals, 2);
}

TEST(Property, BindingThatReadsItselfStops) {
    Property<int> p;
    bind(p, [&] { return p.get() + 1; });
    EXPECT_DEATH(p.get(), "reads its own property");
}

TEST(Property, ChangeTrackerFiresOnceUntilRecordedAgain) {
    Property<int> p{1};
    ChangeMarker marker;
    ChangeTracker tracker;
    int fired = 0;
    tracker.set_hook([](void* c) { ++*static_cast<int*>(c); }, &fired);
    tracker.record([&] {
        p.get();
        marker.track();
    });
    EXPECT_FALSE(tracker.dirty());
    p.set(2);
    marker.mark();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(tracker.dirty());
    tracker.record([&] { marker.track(); });
    p.set(3);  // no longer read
    EXPECT_EQ(fired, 1);
    marker.mark();
    EXPECT_EQ(fired, 2);
}

// An evaluation that reads again what the last one read keeps those links; while it runs, only
// what it has read so far concerns it, and what it did not read again no longer does afterwards.
TEST(Property, AnEvaluationHearsOnlyWhatItHasReadSoFar) {
    std::vector<std::unique_ptr<Property<int>>> p;
    for (int i = 0; i < 40; ++i) p.push_back(std::make_unique<Property<int>>(i));
    ChangeTracker tracker;
    int fired = 0;
    tracker.set_hook([](void* c) { ++*static_cast<int*>(c); }, &fired);
    const auto read = [&](std::vector<int> order) {
        tracker.record([&] {
            for (int i : order) p[static_cast<std::size_t>(i)]->get();
        });
        fired = 0;
    };
    std::vector<int> all(40);
    for (int i = 0; i < 40; ++i) all[static_cast<std::size_t>(i)] = i;
    read(all);
    read(all);  // the same reads in the same order
    EXPECT_EQ(tracker.dependency_count(), 40u);
    for (int i = 0; i < 40; ++i) {
        p[static_cast<std::size_t>(i)]->set(100 + i);
        EXPECT_EQ(fired, 1) << i;
        read(all);
    }

    // Fewer reads, in another order: 5, 1, 5 (once), 3.
    read({5, 1, 5, 3});
    EXPECT_EQ(tracker.dependency_count(), 3u);
    for (int i : {0, 2, 4, 6, 39}) p[static_cast<std::size_t>(i)]->set(-i - 1);
    EXPECT_EQ(fired, 0);
    p[1]->set(7);
    EXPECT_EQ(fired, 1);
    read({5, 1, 3});
    p[5]->set(8);
    p[3]->set(9);
    EXPECT_EQ(fired, 1);  // once until recorded again
    EXPECT_TRUE(tracker.dirty());

    // Writes while an evaluation runs: to what it read last time but not yet now, then to what it
    // has read.
    read({5, 1, 3});
    tracker.record([&] {
        p[3]->set(30);  // read last time, not yet now
        p[1]->set(10);
        std::unique_ptr<Property<int>> gone = std::move(p[5]);  // goes away before it is read
        gone.reset();
        EXPECT_FALSE(tracker.dirty());
        EXPECT_EQ(p[3]->get(), 30);
        p[2]->get();
        EXPECT_FALSE(tracker.dirty());
        p[2]->set(20);  // read now
        EXPECT_TRUE(tracker.dirty());
    });
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tracker.dependency_count(), 2u);
    fired = 0;
    tracker.record([&] {
        p[3]->get();
        p[2]->get();
    });
    p[1]->set(11);  // no longer read
    EXPECT_EQ(fired, 0);
    p[2]->set(21);
    EXPECT_EQ(fired, 1);
}

// A change goes past a binding only when the binding's value changed: a new word in a line whose
// height stays moves nothing below it. Readers hear "may have changed" at once (their hooks run as
// before) and find out which when next asked.
TEST(Property, AChangeStopsAtABindingWhoseValueStays) {
    Property<std::string> text{"a new"};
    Property<int> lines, below, shown;
    int lines_evals = 0, below_evals = 0;
    bind(lines, [&] {
        ++lines_evals;
        return static_cast<int>(text.get().size() / 10) + 1;  // a line per ten bytes
    });
    bind(below, [&] {
        ++below_evals;
        return lines.get() * 20;
    });
    ChangeTracker tracker;
    int fired = 0;
    tracker.set_hook([](void* c) { ++*static_cast<int*>(c); }, &fired);
    tracker.record([&] { (void)below.get(); });
    EXPECT_EQ(below_evals, 1);

    struct Step {
        const char* text;
        bool moved;  // whether `below` changed
    };
    const Step steps[] = {{"a new wo", false}, {"a new word here", true}, {"a new word here and there", true}, {"a new word here and there!", false}};
    int expected_below = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        fired = 0;
        text.set(step.text);
        EXPECT_EQ(fired, 1);  // told at once that it may have changed
        EXPECT_TRUE(tracker.dirty());
        EXPECT_EQ(tracker.settle(), step.moved);
        EXPECT_EQ(tracker.dirty(), step.moved);
        if (step.moved) ++expected_below;
        EXPECT_EQ(below_evals, expected_below);  // evaluated only when what it read changed
        tracker.record([&] { (void)below.get(); });
    }
    EXPECT_EQ(below.get(), 60);

    // A reader that asks finds the value up to date, whoever brought it up to date first.
    text.set("");
    EXPECT_EQ(lines.get(), 1);
    EXPECT_TRUE(tracker.settle());  // `lines` answered another value when it was asked
    EXPECT_EQ(below.get(), 20);
}

// The reads that may have changed are checked in the order they were made, and the first that did
// change ends the check: a binding read only while a condition held is not evaluated once it no
// longer holds.
TEST(Property, AMaybeIsCheckedInReadOrderAndStopsAtTheFirstChange) {
    Property<int> count{3};
    Property<bool> has_rows;
    Property<int> last_row, out;
    int last_row_evals = 0;
    bind(has_rows, [&] { return count.get() > 0; });
    bind(last_row, [&] {
        ++last_row_evals;
        EXPECT_GT(count.get(), 0) << "evaluated without rows";
        return count.get() - 1;
    });
    bind(out, [&] { return has_rows.get() ? last_row.get() : -1; });
    EXPECT_EQ(out.get(), 2);
    count.set(0);  // both reads may have changed; the first did
    EXPECT_EQ(out.get(), -1);
    EXPECT_EQ(last_row_evals, 1);
    count.set(5);
    EXPECT_EQ(out.get(), 4);
    count.set(6);  // `has_rows` stays true, `last_row` changes
    EXPECT_EQ(out.get(), 5);
    EXPECT_EQ(last_row_evals, 3);
}

TEST(TwoWay, BothSidesAreOneValueAndLaterBindingsGoToTheCell) {
    Property<std::string> state{"초안"}, field;
    link_two_way(state, field);
    EXPECT_EQ(field.get(), "초안");
    Property<std::string> shown;
    int evals = 0;
    bind(shown, [&] {
        ++evals;
        return field.get();
    });
    EXPECT_EQ(shown.get(), "초안");
    field.set("안녕하세요");  // typing
    EXPECT_EQ(state.get(), "안녕하세요");
    EXPECT_EQ(shown.get(), "안녕하세요");
    state.set("");  // the logic clears it after reading
    EXPECT_EQ(field.get(), "");
    EXPECT_EQ(shown.get(), "");
    EXPECT_EQ(evals, 3);
    EXPECT_EQ(linked_cell(state), linked_cell(field));

    Property<std::string> source{"x"};
    bind(field, [&] { return source.get() + "!"; });  // installed on the shared cell
    EXPECT_EQ(state.get(), "x!");
    source.set("y");
    EXPECT_EQ(field.get(), "y!");
    EXPECT_EQ(state.get(), "y!");

    Property<std::string> third;
    link_two_way(third, state);  // reuses the cell state already shares
    EXPECT_EQ(third.get(), "y!");
    third.set("z");
    EXPECT_EQ(field.get(), "z");
}

TEST(Model, RowCountIsTrackedSoNoRowsFollowsAddedRows) {
    auto model = std::make_shared<VectorModel<int>>();
    Property<ModelHandle<int>> list{model};
    Property<bool> empty;
    int evals = 0;
    bind(empty, [&] {
        ++evals;
        return has_no_rows(list.get());
    });
    EXPECT_TRUE(empty.get());
    model->push_back(1);  // same model object, one more row
    EXPECT_FALSE(empty.get());
    model->remove(0);
    EXPECT_TRUE(empty.get());
    list.set(nullptr);  // no model reads as no rows
    EXPECT_TRUE(empty.get());
    EXPECT_EQ(evals, 4);
    EXPECT_EQ(row_count(ModelHandle<int>()), 0u);
    EXPECT_EQ(model->row_data(3), std::nullopt);
}

// A reader of whether a list has rows is redone only when that changes: not for every new word of
// a line, nor for lines that come while others stay.
TEST(Model, NoRowsIsRedoneOnlyWhenTheListEmptiesOrFills) {
    auto model = std::make_shared<VectorModel<std::string>>();
    Property<ModelHandle<std::string>> list{model};
    Property<bool> empty;
    int evals = 0;
    bind(empty, [&] {
        ++evals;
        return has_no_rows(list.get());
    });
    const struct {
        const char* what;
        void (*change)(VectorModel<std::string>&);
        bool empty;
        bool redone;
    } steps[] = {
        {"the first line", [](VectorModel<std::string>& m) { m.push_back("안녕"); }, false, true},
        {"a word more", [](VectorModel<std::string>& m) { m.edit_row(0, [](std::string& l) { l += "하세요"; }); }, false, false},
        {"a line rewritten", [](VectorModel<std::string>& m) { m.set_row_data(0, "네"); }, false, false},
        {"another line", [](VectorModel<std::string>& m) { m.push_back("좋아요"); }, false, false},
        {"a line gone of two", [](VectorModel<std::string>& m) { m.remove(0); }, false, false},
        {"synced to other lines", [](VectorModel<std::string>& m) { m.sync({"a", "b", "c"}); }, false, false},
        {"synced to none", [](VectorModel<std::string>& m) { m.sync({}); }, true, true},
        {"filled by a sync", [](VectorModel<std::string>& m) { m.sync({"a"}); }, false, true},
        {"the last line gone", [](VectorModel<std::string>& m) { m.remove(0); }, true, true},
        {"reset to lines", [](VectorModel<std::string>& m) { m.set_rows({"x", "y"}); }, false, true},
        {"reset to lines again", [](VectorModel<std::string>& m) { m.set_rows({"z"}); }, false, true},
    };
    EXPECT_TRUE(empty.get());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = evals;
        step.change(*model);
        EXPECT_EQ(empty.get(), step.empty);
        EXPECT_EQ(evals - before, step.redone ? 1 : 0);
    }
}

// What a listener of a model hears, one entry per report: "~2+1" (row 2 changed, 1 row),
// "+1:2" (2 rows added at 1), "-0:1" (1 row removed at 0), "reset".
struct HeardReports : ModelListener {
    std::string heard;
    void note(const std::string& s) { heard += (heard.empty() ? "" : " ") + s; }
    void rows_changed(std::size_t row, std::size_t n) override { note("~" + std::to_string(row) + "+" + std::to_string(n)); }
    void rows_added(std::size_t row, std::size_t n) override { note("+" + std::to_string(row) + ":" + std::to_string(n)); }
    void rows_removed(std::size_t row, std::size_t n) override { note("-" + std::to_string(row) + ":" + std::to_string(n)); }
    void reset() override { note("reset"); }
};

// A sync reports only the rows that differ; equal rows are untouched, whatever moves around them.
TEST(Model, SyncReportsOnlyTheRowsThatDiffer) {
    struct Case {
        const char* what;
        std::vector<std::string> from, to;
        const char* heard;
    } cases[] = {
        {"equal rows", {"a", "b", "c"}, {"a", "b", "c"}, ""},
        {"one row changed", {"a", "b", "c"}, {"a", "B", "c"}, "~1+1"},
        {"two apart", {"a", "b", "c", "d"}, {"A", "b", "c", "D"}, "~0+1 ~3+1"},
        {"a run of changed rows is heard once", {"a", "b", "c", "d", "e"}, {"a", "B", "C", "d", "E"}, "~1+2 ~4+1"},
        {"appended", {"a", "b"}, {"a", "b", "c", "d"}, "+2:2"},
        {"inserted at the top", {"a", "b"}, {"n", "a", "b"}, "+0:1"},
        {"inserted in the middle", {"a", "b"}, {"a", "n", "m", "b"}, "+1:2"},
        {"removed at the end", {"a", "b", "c"}, {"a"}, "-1:2"},
        {"removed at the top", {"a", "b", "c"}, {"c"}, "-0:2"},
        {"emptied", {"a", "b"}, {}, "-0:2"},
        {"filled", {}, {"a", "b"}, "+0:2"},
        {"changed and grown", {"a", "b", "c"}, {"a", "x", "y", "z", "c"}, "~1+1 +2:2"},
        {"changed and shrunk", {"a", "b", "c", "d"}, {"x", "d"}, "~0+1 -1:2"},
        {"a repeated row", {"a", "a"}, {"a", "a", "a"}, "+2:1"},
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<VectorModel<std::string>>(c.from);
        HeardReports reports;
        model->attach(&reports);
        model->sync(c.to);
        EXPECT_EQ(model->rows(), c.to) << c.what;
        EXPECT_EQ(reports.heard, c.heard) << c.what;
        model->detach(&reports);
    }
}

// A list property keeps the model it holds; only one it cannot sync (none, another kind, or one
// a binding gives) is replaced.
TEST(Model, SyncRowsKeepsTheListsModelObject) {
    auto kept = std::make_shared<VectorModel<int>>(std::vector<int>{1, 2});
    Property<ModelHandle<int>> list{kept};
    sync_rows(list, {1, 3});
    EXPECT_EQ(list.get_untracked(), kept);
    EXPECT_EQ(kept->rows(), (std::vector<int>{1, 3}));

    Property<ModelHandle<int>> none;
    sync_rows(none, {4});
    ASSERT_TRUE(none.get_untracked());
    EXPECT_EQ(none.get_untracked()->row_data(0), 4);

    const ModelHandle<int> shared_default = make_model<int>({7});
    Property<ModelHandle<int>> bound;
    bind(bound, [&] { return shared_default; });
    sync_rows(bound, {8});
    EXPECT_NE(bound.get_untracked(), shared_default) << "a bound default is replaced, never edited";
    EXPECT_EQ(shared_default->row_data(0), 7);
    EXPECT_EQ(bound.get_untracked()->row_data(0), 8);
}

// Rows are edited in place only in the model a list was given: a list without one gets one, and
// a model that cannot take the edits (another kind, or one a binding gives) stops the program
// rather than dropping them.
TEST(Model, EditedModelIsTheListsOwnOrStops) {
    auto kept = std::make_shared<VectorModel<int>>(std::vector<int>{1});
    Property<ModelHandle<int>> list{kept};
    EXPECT_EQ(&edited_model(list), kept.get());

    Property<ModelHandle<int>> none;
    edited_model(none).push_back(4);
    ASSERT_TRUE(none.get_untracked());
    EXPECT_EQ(none.get_untracked()->row_data(0), 4);

    class Fixed final : public Model<int> {
        std::size_t count() const override { return 1; }
        std::optional<int> row_at(std::size_t i) const override { return i == 0 ? std::optional(5) : std::nullopt; }
    };
    Property<ModelHandle<int>> other{std::make_shared<Fixed>()};
    EXPECT_DEATH(edited_model(other), "not a VectorModel");
    Property<ModelHandle<int>> bound;
    bind(bound, [kept] { return ModelHandle<int>(kept); });
    EXPECT_DEATH(edited_model(bound), "a binding gives");
}

// What each row's revision says after a change: "k" where the row kept the revision it had (on
// the same row), "n" where it has one no row had before.
std::string revision_marks(const VectorModel<std::string>& m, const std::map<std::uint64_t, std::string>& before) {
    std::string marks;
    const auto revisions = m.row_revisions();
    if (!revisions || revisions->size() != m.rows().size()) return "no revisions";
    for (std::size_t i = 0; i < revisions->size(); ++i) {
        auto was = before.find((*revisions)[i]);
        if (was == before.end())
            marks += "n";
        else
            marks += was->second == m.rows()[i] ? "k" : "?";
    }
    return marks;
}

// A row gets a fresh revision whenever it is written, and keeps it otherwise, whatever moves
// around it; no two rows of any two models share one. The model's record of writes names the rows
// written in place since the change began, or nothing where rows moved.
TEST(Model, EveryWrittenRowAndOnlyItGetsAFreshRevision) {
    using Rows = std::vector<std::string>;
    using Model = VectorModel<std::string>;
    using Written = std::optional<std::vector<std::size_t>>;
    const Written moved = std::nullopt;
    struct Case {
        const char* what;
        Rows from;
        std::function<void(Model&)> change;
        const char* marks;
        Written written;
    } cases[] = {
        {"appended", {"a", "b"}, [](Model& m) { m.push_back("c"); }, "kkn", Written{{2}}},
        {"inserted", {"a", "b"}, [](Model& m) { m.insert(1, "x"); }, "knk", moved},
        {"removed", {"a", "b", "c"}, [](Model& m) { m.remove(0); }, "kk", moved},
        {"set", {"a", "b", "c"}, [](Model& m) { m.set_row_data(1, "B"); }, "knk", Written{{1}}},
        {"edited in place", {"a", "b", "c"}, [](Model& m) { m.edit_row(0, [](std::string& r) { r += "!"; }); }, "nkk",
         Written{{0}}},
        {"edited twice", {"a", "b", "c"},
         [](Model& m) {
             m.edit_row(2, [](std::string& r) { r += "!"; });
             m.edit_row(0, [](std::string& r) { r += "!"; });
             m.edit_row(2, [](std::string& r) { r += "?"; });
         },
         "nkn", Written{{2, 0, 2}}},
        {"all set", {"a", "b"}, [](Model& m) { m.set_rows({"a", "b"}); }, "nn", moved},
        {"synced equal", {"a", "b", "c"}, [](Model& m) { m.sync({"a", "b", "c"}); }, "kkk", Written{std::vector<std::size_t>{}}},
        {"synced, one rewritten", {"a", "b", "c"}, [](Model& m) { m.sync({"a", "B", "c"}); }, "knk", Written{{1}}},
        {"synced, grown at the end", {"a", "b"}, [](Model& m) { m.sync({"a", "B", "c", "d"}); }, "knnn",
         Written{{1, 2, 3}}},
        {"synced, grown in the middle", {"a", "b"}, [](Model& m) { m.sync({"a", "x", "y", "b"}); }, "knnk", moved},
        {"synced, changed and shrunk", {"a", "b", "c", "d"}, [](Model& m) { m.sync({"x", "d"}); }, "nk", moved},
        {"synced from empty", {}, [](Model& m) { m.sync({"a", "b"}); }, "nn", moved},
    };
    for (const auto& c : cases) {
        Model m(c.from);
        std::map<std::uint64_t, std::string> before;
        for (std::size_t i = 0; i < c.from.size(); ++i) before[(*m.row_revisions())[i]] = c.from[i];
        ASSERT_EQ(before.size(), c.from.size()) << c.what << ": every row has its own revision";
        const std::uint64_t since = last_row_revision();
        c.change(m);
        EXPECT_EQ(revision_marks(m, before), c.marks) << c.what;
        const auto written = m.rows_written_since(since);
        EXPECT_EQ(written ? Written(std::vector<std::size_t>(written->begin(), written->end())) : moved, c.written)
            << c.what;
    }
    Model one(Rows{"a", "b"}), other(Rows{"a", "b"});
    const std::span<const std::uint64_t> ones = *one.row_revisions(), others = *other.row_revisions();
    for (std::uint64_t r : ones)
        for (std::uint64_t o : others) EXPECT_NE(r, o);
}

// The record of writes keeps at least as many writes as there are rows: asked about a time older
// than it keeps, the model cannot tell (the reader looks at every row); asked about a recent one,
// it names exactly the writes since.
TEST(Model, TheRecordOfWritesLetsOldWritesGoAndKeepsTheRecentOnes) {
    VectorModel<int> m(std::vector<int>(3, 0));
    const std::uint64_t start = last_row_revision();
    std::uint64_t recent = 0;
    for (int k = 1; k <= 1000; ++k) {
        if (k == 990) recent = last_row_revision();
        m.set_row_data(static_cast<std::size_t>(k % 3), k);
    }
    EXPECT_FALSE(m.rows_written_since(start).has_value());
    const auto written = m.rows_written_since(recent);
    ASSERT_TRUE(written.has_value());
    std::vector<std::size_t> want;
    for (int k = 990; k <= 1000; ++k) want.push_back(static_cast<std::size_t>(k % 3));
    EXPECT_EQ(std::vector<std::size_t>(written->begin(), written->end()), want);
    EXPECT_EQ(m.rows_written_since(last_row_revision())->size(), 0u);
}

TEST(Comparisons, NumbersWithinOneMillionthAreEqualTextsByBytes) {
    EXPECT_TRUE(num_equal(1.0, 1.0 + 5e-7));
    EXPECT_FALSE(num_equal(1.0, 1.0 + 2e-6));
    EXPECT_TRUE(not_empty(" "));
    EXPECT_FALSE(not_empty(""));
}

TEST(Property, AReadSourceThatGoesAwayMakesTheReaderComputeAgain) {
    auto source = std::make_unique<Property<int>>(5);
    Property<int>* alive = source.get();
    Property<int> reader;
    int evaluations = 0;
    bind(reader, [&] {
        ++evaluations;
        return alive != nullptr ? alive->get() * 2 : -1;
    });
    EXPECT_EQ(reader.get(), 10);
    alive = nullptr;
    source.reset();
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(evaluations, 2);
}

TEST(Callback, WithoutHandlerDoesNothing) {
    Callback<int(int)> cb;
    EXPECT_EQ(cb.call(3), 0);
    cb.set_handler([](int x) { return x * 2; });
    EXPECT_EQ(cb.call(3), 6);
}

}  // namespace
}  // namespace mirevox::ui
