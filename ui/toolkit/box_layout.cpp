/*
 * Computes the constraints and placement of a row or column of cells. combine_along and
 * combine_across fold the cells' constraints into the box's own. solve_along shares out the free
 * space through distribute and turns the sizes into positions. solve_box packs those pairs into
 * the flat result list, with each group's instances appended after the fixed part. place_across
 * sizes one cell on the other axis, and the index helpers read the list back without leaving its
 * bounds or wrapping.
 */
#include "ui/toolkit/box_layout.h"

#include <algorithm>
#include <cmath>

namespace mirevox::ui {

namespace {

// A sum that reaches past the largest float stays at it (not a number stays as it is).
float saturated(float v) { return std::min(v, kMaxFloat); }

// Moves `amount` (> 0) into the cells: room[i] is how far cell i may still move, weight[i] its
// share. Cells that reach their room drop out and the rest is shared again. Answers what is left.
float distribute(std::span<float> sizes, std::span<const float> room_in, std::span<const float> weight,
                 float amount, float sign) {
    // room is copied because capped cells have theirs set to 0 while the caller's stays as it was.
    // Example: amount 30, weights 1 and 2, room 5 and 100. Cell 0's share of 10 passes its room,
    // so it takes 5 and 25 is left; the next pass gives all 25 to cell 1.
    std::vector<float> room(room_in.begin(), room_in.end());
    while (amount > 0) {
        double total = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (room[i] > 0) total += weight[i];
        // No cell with room left has any weight, so the rest cannot be placed and goes back to the
        // caller.
        if (total <= 0) break;
        bool capped = false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (room[i] <= 0 || weight[i] <= 0) continue;
            auto share = static_cast<float>(amount * weight[i] / total);
            if (share >= room[i]) {
                sizes[i] += sign * room[i];
                amount -= room[i];
                room[i] = 0;
                capped = true;
            }
        }
        if (capped) continue;  // share again what the capped cells could not take
        // No share reached its room, so each cell takes its full share and nothing is left.
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (room[i] <= 0 || weight[i] <= 0) continue;
            sizes[i] += sign * static_cast<float>(amount * weight[i] / total);
        }
        amount = 0;
    }
    return std::max(amount, 0.0f);
}

}  // namespace

// Example: three cells with spacing 4 and paddings 2 and 2 give 4*2+2+2 = 12; no cells give the
// paddings alone.
float fixed_extra(std::size_t n, const BoxParams& p) {
    return p.spacing * static_cast<float>(n > 0 ? n - 1 : 0) + p.padding_before + p.padding_after;
}

// Each not-a-number field is first replaced by its bound. Then max is held at most the largest
// float, max_pct at most 100, min, min_pct and preferred at least 0, and stretch at most 1.
LayoutConstraints clamp_reported(const LayoutConstraints& c) {
    auto nan_or = [](float v, float bound) { return std::isnan(v) ? bound : v; };
    LayoutConstraints r;
    r.max = std::min(nan_or(c.max, kMaxFloat), kMaxFloat);
    r.max_pct = std::min(nan_or(c.max_pct, 100.0f), 100.0f);
    r.min = std::max(nan_or(c.min, 0.0f), 0.0f);
    r.min_pct = std::max(nan_or(c.min_pct, 0.0f), 0.0f);
    r.preferred = std::max(nan_or(c.preferred, 0.0f), 0.0f);
    r.stretch = std::min(nan_or(c.stretch, 1.0f), 1.0f);
    return r;
}

// Only min and max change, so the cell keeps its preferred size and stretch, and held() then
// answers size.
LayoutConstraints with_fixed(LayoutConstraints c, float size) {
    c.min = size;
    c.max = size;
    return c;
}

LayoutConstraints combine_along(std::span<const LayoutConstraints> cells, const BoxParams& p) {
    LayoutConstraints r;
    float extra = fixed_extra(cells.size(), p);
    float mins = 0, maxes = 0, prefs = 0, stretch = 0;
    for (const auto& c : cells) {
        mins += c.min;
        maxes += c.max;
        prefs += held(c);
        stretch += c.stretch;
    }
    r.min = saturated(mins + extra);
    // Raising max to min keeps the pair ordered even when the cells' maxes sum below their mins.
    r.max = std::max(saturated(maxes + extra), r.min);
    r.preferred = saturated(prefs + extra);
    // The stretch is a plain sum and is not held at the largest float.
    r.stretch = stretch;
    return r;
}

LayoutConstraints combine_across(std::span<const LayoutConstraints> cells, const BoxParams& p) {
    LayoutConstraints r;
    float pad = p.padding_before + p.padding_after;
    // With no cells, stretch is 0 and max stays the largest float; otherwise the smallest stretch
    // among the cells wins.
    float lo = 0, hi = kMaxFloat, pref = 0, stretch = cells.empty() ? 0 : kMaxFloat;
    for (const auto& c : cells) {
        lo = std::max(lo, c.min);
        hi = std::min(hi, c.max);
        stretch = std::min(stretch, c.stretch);
    }
    // Cells whose ranges do not overlap leave hi below lo, and the largest min then decides.
    hi = std::max(hi, lo);
    for (const auto& c : cells) pref = std::max(pref, c.preferred);
    r.min = saturated(lo + pad);
    r.max = saturated(hi + pad);
    r.preferred = saturated(held(pref, lo, hi) + pad);
    r.stretch = stretch;
    return r;
}

void solve_along(std::span<const LayoutConstraints> cells, const BoxParams& p, float size,
                 std::span<float> out_pairs) {
    const std::size_t n = cells.size();
    std::vector<float> sizes(n), room(n), weight(n);
    float used = fixed_extra(n, p);
    for (std::size_t i = 0; i < n; ++i) {
        // Each cell starts at its preferred size held within its own min and max; used already
        // holds the paddings and spacings.
        sizes[i] = held(cells[i].preferred, cells[i].min, cells[i].max);
        used += sizes[i];
    }
    float free = size - used;
    float leftover = 0;
    if (free > 0) {
        bool any_stretch = false;
        for (std::size_t i = 0; i < n; ++i) {
            // Growth room is measured to max(max, min), so a cell whose max lies below its min has
            // none.
            room[i] = std::max(cells[i].max, cells[i].min) - sizes[i];
            weight[i] = std::max(cells[i].stretch, 0.0f);
            any_stretch = any_stretch || (weight[i] > 0 && room[i] > 0);
        }
        // Weights become equal only when no cell can both stretch and grow; cells already at their
        // max still take nothing.
        if (!any_stretch && p.alignment == Alignment::Stretch) std::fill(weight.begin(), weight.end(), 1.0f);
        // Only growth keeps a leftover: what distribute could not place, e.g. every stretch 0 with
        // alignment other than Stretch, or every cell at its max.
        leftover = distribute(sizes, room, weight, free, 1.0f);
    } else if (free < 0) {
        bool any_stretch = false;
        for (std::size_t i = 0; i < n; ++i) {
            room[i] = sizes[i] - cells[i].min;
            weight[i] = std::max(cells[i].stretch, 0.0f);
            any_stretch = any_stretch || (weight[i] > 0 && room[i] > 0);
        }
        if (!any_stretch) std::fill(weight.begin(), weight.end(), 1.0f);
        // Whatever cannot be taken from the cells above their min is dropped, so the cells run
        // past the end.
        distribute(sizes, room, weight, -free, -1.0f);
    }
    float pos = p.padding_before;
    // Example: size 100, no padding or spacing, two cells preferring 20 and 30 with stretch 0,
    // alignment End. The 50 left over is not shared, so the cells stand at 50 and 70; Center puts
    // them at 25 and 45.
    if (p.alignment == Alignment::End) pos += leftover;
    if (p.alignment == Alignment::Center) pos += leftover / 2;
    // Only as many pairs are written as out_pairs can hold.
    for (std::size_t i = 0; i < n && 2 * i + 1 < out_pairs.size(); ++i) {
        out_pairs[2 * i] = pos;
        out_pairs[2 * i + 1] = sizes[i];
        pos += sizes[i] + p.spacing;
    }
}

void solve_box(std::span<const BoxEntry> entries, std::span<const LayoutConstraints> cells,
               const BoxParams& p, float size, std::vector<float>& out) {
    // cells must hold one constraint per static entry plus count per group, in entry order; cell
    // walks them in step with the entries.
    std::vector<float> pairs(cells.size() * 2);
    solve_along(cells, p, size, pairs);
    out.assign(entries.size() * 2, 0.0f);
    out.reserve(out.size() + pairs.size());  // a group of a thousand rows is placed without regrowing
    std::size_t cell = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const BoxEntry& e = entries[k];
        if (!e.group) {
            out[2 * k] = pairs[2 * cell];
            out[2 * k + 1] = pairs[2 * cell + 1];
            ++cell;
            continue;
        }
        // A group's entries hold float indices into out. Example: a static entry and a group of
        // two give a fixed part of 4, so out[2] = 4 and out[3] = 5. Instance 1's position then
        // sits at out[4 + 2] = out[6].
        auto start = static_cast<float>(out.size());
        out[2 * k] = start;
        out[2 * k + 1] = start + 1;
        for (std::uint32_t i = 0; i < e.count; ++i, ++cell) {
            out.push_back(pairs[2 * cell]);
            out.push_back(pairs[2 * cell + 1]);
        }
    }
}

Span place_across(const LayoutConstraints& c, const BoxParams& p, float size) {
    float avail = size - p.padding_before - p.padding_after;
    // Stretch fills the room between the paddings within min and max. Other alignments take the
    // held preferred size, shrunk to the room but never below min. E.g. room 50, min 10, preferred
    // 80 gives 50; min 60 gives 60, and the cell overflows.
    float s = p.alignment == Alignment::Stretch ? held(avail, c.min, c.max)
                                                : std::min(held(c), std::max(avail, c.min));
    float pos = p.padding_before;
    // When s exceeds avail, End and Center move the cell back past padding_before.
    if (p.alignment == Alignment::End) pos += avail - s;
    if (p.alignment == Alignment::Center) pos += (avail - s) / 2;
    return {pos, s};
}

std::uint64_t to_index(float f) {
    if (!(f > 0)) return 0;  // negative, zero and not-a-number
    // 2^64 and above do not fit a 64-bit index, so such values answer the largest one instead of
    // being converted.
    if (f >= 18446744073709551616.0f) return UINT64_MAX;
    return static_cast<std::uint64_t>(f);
}

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

float result_at(std::span<const float> result, std::uint64_t idx) { return idx < result.size() ? result[idx] : 0.0f; }

float group_at(std::span<const float> result, std::uint64_t k, std::uint64_t i) {
    // Doubling and adding both saturate, so an index taken from a huge entry lands past the end,
    // and result_at answers 0 instead of wrapping to a real entry.
    std::uint64_t twice = i > UINT64_MAX / 2 ? UINT64_MAX : 2 * i;
    return result_at(result, add_saturating(to_index(result_at(result, k)), twice));
}

}  // namespace mirevox::ui
