// Layout records shared by the runtime, the item trees and the window backend.
#pragma once

#include <cstdint>
#include <limits>

namespace mirevox::ui {

inline constexpr float kMaxFloat = std::numeric_limits<float>::max();  // 3.4028235e38

enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

// 1 is vertical; every other value is horizontal.
constexpr Orientation orientation_from(std::uint8_t o) {
    return o == 1 ? Orientation::Vertical : Orientation::Horizontal;
}

// Constraints of one item along one orientation; the default value is the neutral one.
struct LayoutConstraints {
    float max = kMaxFloat;
    float max_pct = 100;
    float min = 0;
    float min_pct = 0;
    float preferred = 0;
    float stretch = 0;
    bool operator==(const LayoutConstraints&) const = default;
};

// What a text part answers for a height at a width, and what a parent collects per child; the
// neutral cell stands in for a conditional part that is not shown.
struct LayoutCell {
    LayoutConstraints constraints;
    std::uint64_t extra = 0;
    bool operator==(const LayoutCell&) const = default;
};

// Position relative to the parent item; for a tree's root, relative to the item that holds its
// dynamic node in the parent tree.
struct ItemRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const ItemRect&) const = default;
};

// How a component reports its root constraints: max at most the largest float, max percent at
// most 100, min, min percent and preferred at least 0, stretch at most 1. A field that is not a
// number becomes that bound.
LayoutConstraints clamp_reported(const LayoutConstraints& c);

// A fixed size: min and max both become `size`.
LayoutConstraints with_fixed(LayoutConstraints c, float size);

}  // namespace mirevox::ui
