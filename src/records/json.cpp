/*
 * Parses JSON by driving nlohmann's SAX interface into a StrictBuilder, which builds the value
 * itself so that it can refuse repeated members, binary values and deep nesting. parse screens the
 * raw text first (byte-order mark, NUL bytes), then returns the builder's root or its first error;
 * every exception becomes a failure.
 */
#include "src/records/json.h"

#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace mirevox::json {
namespace {

// Builds the value like nlohmann's own DOM parser, and remembers the member names of every
// open object so that a repeated one stops the parse (or, when the caller asks, turns the
// member's value into a discarded one).
class StrictBuilder final : public nlohmann::json_sax<Value> {
public:
    explicit StrictBuilder(const ParseOptions& options) : options_(options) {}

    Value root;
    std::string error;

    bool null() override { return add(Value(nullptr)); }
    bool boolean(bool v) override { return add(Value(v)); }
    bool number_integer(number_integer_t v) override { return add(Value(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(Value(v)); }
    bool number_float(number_float_t v, const string_t&) override { return add(Value(v)); }
    bool string(string_t& v) override { return add(Value(std::move(v))); }
    bool binary(binary_t&) override {
        error = "binary value";
        return false;
    }

    // open_ and keys_ grow and shrink together: each object or array pushes one container pointer
    // and one name set (empty for arrays), and the end events pop both.
    bool start_object(std::size_t) override {
        if (!room_to_nest()) return false;
        Value* v = add_container(Value::object());
        open_.push_back(v);
        keys_.emplace_back();
        return true;
    }
    // On a repeat with repeated_member_unreadable set, the member already stored becomes a
    // discarded value, key_ stays as it was and the following value goes to dropped_, so
    // {"a":1,"a":2} ends as a with a discarded value.
    bool key(string_t& k) override {
        if (!keys_.back().insert(k).second) {
            if (!options_.repeated_member_unreadable) {
                error = "duplicate member \"" + k + "\"";
                return false;
            }
            (*open_.back())[k] = Value(Value::value_t::discarded);
            drop_next_ = true;
            return true;
        }
        key_ = std::move(k);
        return true;
    }
    bool end_object() override {
        open_.pop_back();
        keys_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (!room_to_nest()) return false;
        open_.push_back(add_container(Value::array()));
        keys_.emplace_back();
        return true;
    }
    bool end_array() override {
        open_.pop_back();
        keys_.pop_back();
        return true;
    }
    // Fills error only when no builder callback has set a message first.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        if (error.empty()) error = ex.what();
        return false;
    }

private:
    ParseOptions options_;
    std::vector<Value*> open_;
    std::vector<std::set<std::string>> keys_;
    std::string key_;
    // The value of a repeated member is built aside and thrown away with the builder.
    bool drop_next_ = false;
    // A deque, so that pointers to dropped containers held in open_ stay valid as more are added.
    std::deque<Value> dropped_;

    bool room_to_nest() {
        if (open_.size() < kMaxDepth) return true;
        error = "nested too deep";
        return false;
    }

    // Places a new value where the parse stands: in dropped_ when it belongs to a repeated member,
    // as the root when nothing is open, at the end of an open array, or under key_ in an open
    // object. Returns its address, which start_object and start_array push onto open_.
    Value* add_container(Value v) {
        if (drop_next_) {
            drop_next_ = false;
            return &dropped_.emplace_back(std::move(v));
        }
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Value* top = open_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        Value& slot = (*top)[key_];
        slot = std::move(v);
        return &slot;
    }
    bool add(Value v) {
        add_container(std::move(v));
        return true;
    }
};

}  // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
    if (!options.allow_bom && text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        return fail("byte-order mark before the value");
    }
    if (options.allow_bom && text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // The lexer takes a NUL byte for the end of the text, so padding after a value would pass.
    if (text.find('\0') != std::string_view::npos) return fail("NUL byte in the text");
    StrictBuilder builder(options);
    bool ok = false;
    try {
        // The final true makes the parse strict, so any text after the value fails.
        ok = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        return fail(ex.what());
    }
    if (!ok) return fail(builder.error.empty() ? "invalid JSON" : builder.error);
    return std::move(builder.root);
}

std::string write(const Value& value) {
    try {
        // An indent of -1 gives compact text, and the replace handler puts U+FFFD for invalid
        // UTF-8 instead of throwing; any exception that still escapes gives the text null.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

std::string quote(std::string_view text) { return write(Value(std::string(text))); }

}  // namespace mirevox::json
