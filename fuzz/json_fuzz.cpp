// The strict JSON reader and every record read from outside JSON: the service's lists, the
// suggestion and summary replies, the speech service's tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/knowledge/suggest.h"
#include "src/records/json.h"
#include "src/records/meeting.h"
#include "src/records/soniox_token.h"
#include "src/records/suggestion.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto v = json::parse(text)) {
        (void)meetings_from_value(*v);
        (void)suggestions_from_value(*v);
        (void)summary_from_value(*v);
        (void)tokens_from_value(*v);
        // What the writer makes of an accepted value reads back as the same value.
        auto again = json::parse(json::write(*v));
        if (!again || *again != *v) std::abort();
    }
    if (auto v = json::parse(text, {.allow_bom = true, .repeated_member_unreadable = true})) {
        (void)meetings_from_value(*v);
        (void)tokens_from_value(*v);
    }
    const std::vector<NoteContext> sent{{"A", "노트", "", 1}};
    (void)read_suggest_reply(WebReply{200, std::string(text)}, sent);
    (void)read_summary_reply(WebReply{200, std::string(text)});
    return 0;
}
