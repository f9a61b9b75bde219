// Rows kept across whole-model replacements.
//
// The application replaces a list property with a new model on many changes (search results,
// a new session's empty transcript) and changes rows of the model it holds in place on others (a
// transcript line that grows). A repeater given another model object drops and rebuilds every
// row, so a list that follows such a property directly would rebuild and re-measure a thousand
// rows for one changed line. `KeptRows` keeps one model of its own for the repeater and brings it
// in line with whatever model the property holds: rows that are equal stay as they are, a row
// that differs is rewritten in place, rows past the end are added or removed; of a model changed
// in place only the rows it reported are looked at. The repeater then updates only the rows that
// changed and keeps every other row instance, with its bindings and its measured texts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

template <class Row>
class KeptRows : private ModelListener {
public:
    KeptRows() : kept_(std::make_shared<VectorModel<Row>>()) {}
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;
    ~KeptRows() {
        if (seen_) seen_->detach(this);
    }

    // The model the repeater shows; its identity never changes.
    ModelHandle<Row> model() const { return kept_; }

    // Brings the kept rows in line with `source` (no model reads as no rows). Cheap when neither
    // the source object nor its rows changed since the last call; when only rows of the same
    // source changed, only the rows it reported are looked at. Answers whether a row changed.
    bool follow(const ModelHandle<Row>& source) {
        if (source == seen_ && !watch_.dirty()) return false;
        const bool same_source = source == seen_ && !reset_;
        if (source != seen_) {
            if (seen_) seen_->detach(this);
            seen_ = source;
            if (seen_) seen_->attach(this);
        }
        bool changed = false;
        UntrackedScope outside;  // the caller's evaluation, if any, does not depend on this
        watch_.record([&] {
            const std::size_t n = source ? source->row_count() : 0;
            const auto* plain = dynamic_cast<const VectorModel<Row>*>(source.get());
            const std::size_t kept = kept_->rows().size();
            auto rewrite = [&](std::size_t i) {
                if (i >= n || i >= kept) return;
                if (plain != nullptr) {
                    const Row& row = plain->rows()[i];
                    if (row == kept_->rows()[i]) return;
                    kept_->edit_row(i, [&](Row& mine) { mine = row; });  // reuses the kept row's storage
                } else {
                    std::optional<Row> row = source->row_data(i);
                    Row value = row ? std::move(*row) : Row{};
                    if (value == kept_->rows()[i]) return;
                    kept_->set_row_data(i, std::move(value));
                }
                changed = true;
            };
            if (same_source) {
                for (std::size_t i : reported_) rewrite(i);
                for (std::size_t i = reported_from_; i < kept; ++i) rewrite(i);
            } else {
                for (std::size_t i = 0; i < kept; ++i) rewrite(i);
            }
            for (std::size_t i = kept; i < n; ++i) {
                if (plain != nullptr) kept_->push_back(plain->rows()[i]);
                else kept_->push_back(source->row_data(i).value_or(Row{}));
                changed = true;
            }
            for (std::size_t i = kept; i > n; --i) {
                kept_->remove(i - 1);
                changed = true;
            }
        });
        reported_.clear();
        reported_from_ = SIZE_MAX;
        reset_ = false;
        return changed;
    }

private:
    // What the source reports between two calls: the rows to look at again.
    void rows_changed(std::size_t row, std::size_t count) override {
        for (std::size_t i = row; i < row + count && !reset_; ++i) reported_.push_back(i);
        if (reported_.size() > kMaxReported) {  // not followed for long: compare everything once
            reported_.clear();
            reset_ = true;
        }
    }
    void rows_added(std::size_t row, std::size_t) override { reported_from_ = std::min(reported_from_, row); }
    void rows_removed(std::size_t row, std::size_t) override { reported_from_ = std::min(reported_from_, row); }
    void reset() override { reset_ = true; }

    static constexpr std::size_t kMaxReported = 4096;
    std::shared_ptr<VectorModel<Row>> kept_;
    ModelHandle<Row> seen_;
    ChangeTracker watch_;  // dirty when the rows of the source seen last change in place
    std::vector<std::size_t> reported_;
    std::size_t reported_from_ = SIZE_MAX;
    bool reset_ = false;
};

}  // namespace mirevox::ui
