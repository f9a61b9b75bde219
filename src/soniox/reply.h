// Reading one reply of the speech service: an error, or tokens fed to the line assembly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/records/transcript_line.h"
#include "src/soniox/line_assembler.h"

namespace mirevox {

// One service reply, read as the protocol says.
struct SpeechReply {
    std::optional<std::uint64_t> error_code;
    std::string error_text;  // the message, or "soniox <code>" for a fatal code without one
    std::vector<LineChange> lines;
    bool finished = false;
};

// A reply that is not a JSON object reads as an empty one.
SpeechReply read_reply(const std::string& text, LineAssembler& assembler);

// The kind of an error reply code: fatal codes end the stream, every other code reconnects.
bool is_fatal_error_code(std::uint64_t code);

}  // namespace mirevox
