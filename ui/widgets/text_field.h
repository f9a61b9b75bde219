// TextField, the one-line text input of the whole UI: a white rounded box with a 1 px border that
// turns blue while the field has the keyboard focus, the editable text 14 px in from both sides,
// and a grey hint (`TextFieldPlaceholder`, a conditional part) while the text is empty and no
// input-method composition is shown.
//
// Embedded in a host tree (ui/structure/widget.h): `TextField::nodes<&Host::field>(depth,
// dynamic_index)` lists its items and the placeholder's dynamic node, whose descriptor is
// `TextField::placeholder_node<&Host::field>()` at that dynamic index of the host. Local items:
// 0 the box, 1 the text input, 2 the placeholder's dynamic node.
//
// `text` is the text input's own text: a host links it two-way with a string of its own or of
// AppState. `edited` follows every change made by the user (or by assistive technology) with the
// whole text; setting `text` from the host raises nothing. In password mode assistive technology
// hears the mask, never the text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/structure/text_part.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

enum class InputType : std::uint8_t { Text, Password };

// The hint of a TextField: one text at x 14, as high as the field.
class TextFieldPlaceholder : public OneTextPart<TextFieldPlaceholder, TextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// The field across: the input between the paddings.
struct FieldRow {
    Span input;
    bool operator==(const FieldRow&) const = default;
};

class TextField : public EmbeddedWidget {
public:
    static constexpr std::uint32_t kChildCount = 2;

    RectangleItem frame;
    TextInputItem input;
    ConditionalState placeholder_part;
    static constexpr auto root_item = &TextField::frame;

    // Set by the host.
    Property<std::string>& text = input.text;
    Property<std::string> placeholder;
    Property<bool>& enabled = input.enabled;
    Property<InputType> input_type;
    Callback<void(const std::string&)> edited;
    Callback<void()> accepted;
    // Read by the host.
    const Property<bool>& has_focus = input.has_focus;

    // Kept by the field.
    Property<FieldRow> input_layout;
    Property<LayoutConstraints> horizontal_constraints;
    Property<LayoutConstraints> vertical_constraints;

    template <auto Field>
    static constexpr std::array<NodeDecl, 3> nodes(std::uint8_t depth, std::uint32_t dynamic_index) {
        return {item<Field, &TextField::frame>(depth), item<Field, &TextField::input>(depth + 1),
                dynamic(depth + 1, dynamic_index)};
    }
    template <auto Field>
    static constexpr DynamicNodeDesc placeholder_node() {
        return conditional_node<TextFieldPlaceholder, Field, &TextField::placeholder_part>(owner_at<Field>());
    }

    void init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child);
    ItemRect item_rect(std::uint32_t local) const;
    // Local 1: the value (the mask in password mode), read-only "false", enabled "true"/"false".
    bool accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const;
    // Local 1: set value, select range.
    void run_accessible_action(std::uint32_t local, const AccessibleAction& action);

    // Makes `value` the text, as if the user had typed it: `edited` follows once.
    void set_value(const std::string& value);
    // Selects between two byte offsets (anchor at start, cursor at end): offsets below 1 become 0,
    // one inside a character moves forward to the next character, one past the end becomes the end.
    void select_range(std::int32_t start, std::int32_t end);
    // Gives the text input the keyboard focus (when the window exists).
    void focus();
    // The placeholder instance while it exists, else null.
    TextFieldPlaceholder* placeholder_instance() const;
};

// The local numbers told above.
static_assert(local_of<&TextField::frame>() == 0 && local_of<&TextField::input>() == 1);

}  // namespace mirevox::ui
