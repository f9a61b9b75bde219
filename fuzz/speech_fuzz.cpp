// Speech-service replies and the line assembly behind them: the input is a run of replies, one
// per line, fed to one assembler as a stream would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/soniox/reply.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    LineAssembler assembler;
    std::uint64_t highest = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string reply(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        for (const RecognizedLine& line : read_reply(reply, assembler).lines) {
            // Line numbers never go back, and a completed line is never shown again.
            if (line.line < highest) std::abort();
            highest = line.final ? line.line + 1 : line.line;
        }
    }
    if (!assembler.text.empty() || !assembler.translation.empty()) {
        std::vector<RecognizedLine> out;
        flush_pending_line(assembler, out);
    }
    return 0;
}
