// Speech-service replies and the line assembly behind them: the input is a run of replies, one
// per line, fed to one assembler as a stream would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "src/soniox/reply.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    LineAssembler assembler;
    std::map<std::uint64_t, TranscriptLine> held;
    std::vector<TranscriptLine> transcript;  // the same lines kept in order, as the session keeps them
    std::uint64_t highest = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string reply(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        for (const LineChange& line : read_reply(reply, assembler).lines) {
            // Line numbers never go back, and a completed line is never shown again.
            if (line.line < highest) std::abort();
            highest = line.final ? line.line + 1 : line.line;
            // A change keeps only what the receiver holds.
            TranscriptLine& whole = held[line.line];
            if (line.text.keep > whole.text.size() || line.translation.keep > whole.translation.size()) std::abort();
            apply_change(whole, line);
            TranscriptLine& kept = edit_line(transcript, line.line);
            apply_change(kept, line);
            if (kept != whole) std::abort();
        }
    }
    if (!assembler.text.empty() || !assembler.translation.empty()) {
        std::vector<LineChange> out;
        flush_pending_line(assembler, out);
    }
    return 0;
}
