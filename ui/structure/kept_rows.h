// Rows kept across whole-model replacements.
//
// The application replaces a list property with a new model on every change (a transcript update
// sends the whole transcript again). A repeater given another model object drops and rebuilds
// every row, so a list that follows such a property directly would rebuild and re-measure a
// thousand rows for one changed line. `KeptRows` keeps one model of its own for the repeater and
// brings it in line with whatever model the property holds: rows that are equal stay as they
// are, a row that differs is rewritten in place, rows past the end are added or removed. The
// repeater then updates only the rows that changed and keeps every other row instance, with its
// bindings and its measured texts.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

template <class Row>
class KeptRows {
public:
    KeptRows() : kept_(std::make_shared<VectorModel<Row>>()) {}
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    // The model the repeater shows; its identity never changes.
    ModelHandle<Row> model() const { return kept_; }

    // Brings the kept rows in line with `source` (no model reads as no rows). Cheap when neither
    // the source object nor its rows changed since the last call. Answers whether a row changed.
    bool follow(const ModelHandle<Row>& source) {
        if (source == seen_ && !watch_.dirty()) return false;
        seen_ = source;
        bool changed = false;
        UntrackedScope outside;  // the caller's evaluation, if any, does not depend on this
        watch_.record([&] {
            const std::size_t n = source ? source->row_count() : 0;
            const auto* plain = dynamic_cast<const VectorModel<Row>*>(source.get());
            const std::size_t kept = kept_->rows().size();
            for (std::size_t i = 0; i < n && i < kept; ++i) {
                if (plain != nullptr) {
                    const Row& row = plain->rows()[i];
                    if (row == kept_->rows()[i]) continue;
                    kept_->set_row_data(i, row);
                } else {
                    std::optional<Row> row = source->row_data(i);
                    Row value = row ? std::move(*row) : Row{};
                    if (value == kept_->rows()[i]) continue;
                    kept_->set_row_data(i, std::move(value));
                }
                changed = true;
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
        return changed;
    }

private:
    std::shared_ptr<VectorModel<Row>> kept_;
    ModelHandle<Row> seen_;
    ChangeTracker watch_;  // dirty when the rows of the source seen last change in place
};

}  // namespace mirevox::ui
