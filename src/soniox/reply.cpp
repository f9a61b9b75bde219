/*
 * Turns one text frame from the speech service into a SpeechReply: an error code with its message,
 * or the line changes its tokens make through the caller's line assembler, plus the finished flag.
 */
#include "src/soniox/reply.h"

#include <span>

#include "src/records/json.h"
#include "src/records/soniox_token.h"

namespace mirevox {

bool is_fatal_error_code(std::uint64_t code) {
    // Client errors end the stream, except 408, 413 and 429, which reconnect like every other
    // code; for example 401 is fatal, while 429 and 500 are not.
    return code >= 400 && code <= 499 && code != 408 && code != 413 && code != 429;
}

SpeechReply read_reply(const std::string& text, LineAssembler& assembler) {
    SpeechReply reply;
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return reply;
    const json::Value& v = *parsed;
    // Only a non-negative integer counts as a code, and an error reply returns before any tokens
    // are read, so the assembler is left as it was.
    if (auto code = v.find("error_code"); code != v.end() && (code->is_number_unsigned() ||
                                                               (code->is_number_integer() && code->get<std::int64_t>() >= 0))) {
        reply.error_code = code->get<std::uint64_t>();
        if (auto m = v.find("error_message"); m != v.end() && m->is_string()) reply.error_text = m->get<std::string>();
        if (reply.error_text.empty() && is_fatal_error_code(*reply.error_code))
            reply.error_text = "soniox " + std::to_string(*reply.error_code);
        return reply;
    }
    if (auto tokens = v.find("tokens"); tokens != v.end()) {
        auto list = tokens_from_value(*tokens);
        // A missing, unreadable or empty token list leaves both the assembler and the reply's
        // lines unchanged.
        if (list && !list->empty()) reply.lines = segment_tokens(assembler, std::span<const SonioxToken>(*list));
    }
    if (auto f = v.find("finished"); f != v.end() && f->is_boolean()) reply.finished = f->get<bool>();
    return reply;
}

}  // namespace mirevox
