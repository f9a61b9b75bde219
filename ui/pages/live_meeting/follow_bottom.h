// The scroll offset of a list that follows its newest row.
//
// The offset runs from 0 (the list's top in view) down to `lowest` = min(0, area height - content
// height) (its bottom end in view). While following, the offset is `lowest`, so a new row at the
// end is in view as soon as it is laid out. A scroll by the user (a write to the offset) stops the
// following and keeps the user's offset, held within range as the content grows; scrolling back
// down to the bottom end, or content that fits the area again (a new session), follows again. The binding takes the writes over, so the window's own
// scrolling never removes it.
#pragma once

#include <algorithm>

#include "ui/structure/tree.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

template <class Owner>
class FollowBottomBinding : public BindingHeader {
public:
    using Lowest = float (*)(Owner&);
    FollowBottomBinding(TreeWeak owner, Owner* object, Lowest lowest)
        : BindingHeader(&kOps), owner_(std::move(owner)), object_(object), lowest_(lowest) {}

    bool following() const { return following_; }

private:
    float lowest() const {
        TreeHandle keep = owner_.upgrade();
        return keep ? std::min(0.0f, lowest_(*object_)) : 0.0f;
    }
    static FollowBottomBinding* self(BindingHeader* h) { return static_cast<FollowBottomBinding*>(h); }
    static void release(BindingHeader* h) { delete self(h); }
    static int evaluate(BindingHeader* h, void* out) {
        FollowBottomBinding* b = self(h);
        const float low = b->lowest();
        if (low > -0.5f) b->following_ = true;  // all of the content fits: the next row that does not is followed
        *static_cast<float*>(out) = b->following_ ? low : std::clamp(b->offset_, low, 0.0f);
        return 0;
    }
    static bool intercept_set(BindingHeader* h, const void* value) {
        FollowBottomBinding* b = self(h);
        const float v = *static_cast<const float*>(value);
        float low = 0;
        {
            UntrackedScope outside;
            low = b->lowest();
        }
        b->following_ = !(v > low + 0.5f);  // at (or past) the bottom end: follow again
        b->offset_ = std::min(v, 0.0f);
        h->set_dirty();
        return true;
    }
    static constexpr BindingOps kOps{&release,
                                     &evaluate,
                                     &binding_defaults::mark_dirty,
                                     &intercept_set,
                                     &binding_defaults::intercept_binding,
                                     &binding_defaults::reserved,
                                     &binding_defaults::linked_cell};

    TreeWeak owner_;
    Owner* object_;
    Lowest lowest_;
    bool following_ = true;
    float offset_ = 0;
};

// Binds `offset` to follow the bottom end; `lowest(owner)` is area height - content height.
template <class Owner, class F>
void follow_bottom(Property<float>& offset, Owner& owner, F) {
    static_assert(std::is_empty_v<F>, "the lowest offset is a function of the owner alone");
    offset.set_binding(new FollowBottomBinding<Owner>(static_cast<const TreeInstance&>(owner).self.weak, &owner, +[](Owner& o) { return F{}(o); }));
}

}  // namespace mirevox::ui
