/*
 * Builds the one-line text field from a bordered frame, a text input laid out between the
 * paddings, and a conditional hint. `init` binds the frame's look, the password mode and the
 * hint's presence to the field's properties, and forwards the input's `edited` and `accepted`
 * callbacks to the field's own. Assistive technology reads and writes through `accessible_text`
 * and `run_accessible_action`. Those go to `set_value`, which raises `edited` once through the
 * input's callback, and to `select_range`, which snaps offsets to UTF-8 boundaries.
 */
#include "ui/widgets/text_field.h"

#include <algorithm>
#include <cmath>

#include "ui/structure/box.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

constexpr const style::FieldLook& kLook = style::field;
// A single input cell with the look's padding at both ends, stretched over the field's height.
constexpr Box<FieldRow, &FieldRow::input> kInputRow{{0, kLook.padding, kLook.padding, Alignment::Stretch}};

// A byte offset moved onto a character boundary of UTF-8 text: below 1 gives 0, inside a
// character the next boundary, at or past the end the end.
int boundary_at_or_after(const std::string& s, std::int32_t offset) {
    const auto n = static_cast<std::int64_t>(s.size());
    if (offset < 1) return 0;
    std::int64_t at = offset;
    while (at < n && (static_cast<unsigned char>(s[static_cast<std::size_t>(at)]) & 0xC0) == 0x80) ++at;
    return static_cast<int>(std::min(at, n));
}

}  // namespace

void TextFieldPlaceholder::init() {
    style::apply(text, kLook.type, kLook.hint);
    text.v_align.set(VAlign::Center);
    // Without an owning field the hint is empty rather than failing.
    bind_owned(text.text, *this, *this, [](TextFieldPlaceholder& p) {
        const TextField* f = p.owner_as<TextField>();
        return f != nullptr ? f->placeholder.get() : std::string();
    });
    bind_owned(text.width, *this, *this,
               [](TextFieldPlaceholder& p) { return natural_size(measure_text(p, p.text, Orientation::Horizontal)); });
    // The hint is as tall as the field and centred vertically, so it lines up with the typed text.
    bind_owned(text.height, *this, *this, [](TextFieldPlaceholder& p) {
        const TextField* f = p.owner_as<TextField>();
        return f != nullptr ? f->height.get() : 0.0f;
    });
}

ItemRect TextFieldPlaceholder::text_rect() const {
    return {kLook.padding, 0, text.width.get(), text.height.get()};
}

void TextField::init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
    attach(host, root_node, first_child);
    style::apply(frame, kLook.box);
    style::apply(input, kLook.type, kLook.text);

    bind_owned(frame.border_color, host, *this,
               [](TextField& f) -> Brush { return f.has_focus.get() ? kLook.focus_border : kLook.box.border; });
    bind_owned(input.password, host, *this, [](TextField& f) { return f.input_type.get() == InputType::Password; });
    // A syllable being composed stands where the hint would: the hint waits until the composition
    // is committed (then there is text) or dropped.
    bind_required(placeholder_part.condition, host, *this,
                  [](TextField& f) { return f.text.get().empty() && f.input.preedit.get().empty(); });

    bind_owned(input_layout, host, *this, [](TextField& f) {
        return kInputRow.solve({measure_input(f.host(), f.input, Orientation::Horizontal)}, f.width.get());
    });
    bind_owned(horizontal_constraints, host, *this, [](TextField& f) {
        // The field's width constraint is the input's plus one padding on each side.
        return padded(measure_input(f.host(), f.input, Orientation::Horizontal), 2 * kLook.padding);
    });
    bind_owned(vertical_constraints, host, *this,
               [](TextField& f) { return one_line_vertical(measure_input(f.host(), f.input, Orientation::Vertical)); });

    input.edited.set_handler([this](const std::string& now) { edited.call(now); });
    // The committed text is not passed on; a host reads `text` instead.
    input.accepted.set_handler([this](const std::string&) { accepted.call(); });
}

ItemRect TextField::item_rect(std::uint32_t local) const {
    switch (local) {
        case local_of<&TextField::frame>(): return rect();
        case local_of<&TextField::input>(): {
            const Span l = input_layout.get().input;
            // The input spans the field's full height, and only its horizontal place comes from
            // the row layout.
            return {l.pos, 0, l.size, height.get()};
        }
        default: return {};
    }
}

bool TextField::accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const {
    if (local != local_of<&TextField::input>()) return false;
    switch (kind) {
        case ACCESSIBLE_VALUE:
            // In password mode only the mask from `masked_text` is reported, never the text
            // itself.
            out = input.password.get() ? masked_text(text.get()) : text.get();
            return true;
        case ACCESSIBLE_READ_ONLY: out = "false"; return true;
        case ACCESSIBLE_ENABLED: out = enabled.get() ? "true" : "false"; return true;
        default: return false;
    }
}

void TextField::run_accessible_action(std::uint32_t local, const AccessibleAction& action) {
    if (local != local_of<&TextField::input>()) return;
    if (action.kind == ACTION_SET_VALUE) set_value(action.value);
    else if (action.kind == ACTION_SELECT_RANGE)
        select_range(static_cast<std::int32_t>(action.start), static_cast<std::int32_t>(action.end));
}

void TextField::set_value(const std::string& value) {
    text.set(value);
    // The caret and anchor both go to the byte length, leaving an empty selection at the end of
    // the new text.
    const auto end = static_cast<int>(text.get_untracked().size());
    input.cursor_position.set(end);
    input.anchor_position.set(end);
    // Raised through the input's callback, so the handler installed in `init` forwards it to the
    // field's `edited`, just as for typing.
    input.edited.call(text.get_untracked());
}

void TextField::select_range(std::int32_t start, std::int32_t end) {
    const std::string& s = text.get_untracked();
    // The two ends are not ordered, so a start past the end leaves the anchor after the cursor.
    input.anchor_position.set(boundary_at_or_after(s, start));
    input.cursor_position.set(boundary_at_or_after(s, end));
}

void TextField::focus() {
    TreeInstance& h = host();
    // Without a window backend the call does nothing. The focus target is the input item, reached
    // through the host's weak handle and the host node of local 1.
    if (const auto& backend = h.shared().window_backend)
        backend->set_focus(WeakItem{h.self.weak, host_node(local_of<&TextField::input>())});
}

TextFieldPlaceholder* TextField::placeholder_instance() const {
    return static_cast<TextFieldPlaceholder*>(placeholder_part.instance.get());
}

}  // namespace mirevox::ui
