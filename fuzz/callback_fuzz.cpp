// What the loopback sign-in server makes of a request it received: head, target, parameters,
// body, and the page it answers with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/login/callback_request.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const std::string_view state = "0123456789abcdef0123456789abcdef";
    if (auto answer = answer_callback_request(received, state)) {
        // Only the attempt's own state ever gets the success page.
        const auto it = answer->params.find("state");
        if (answer->reply.status == "200 OK" && (it == answer->params.end() || it->second != state)) std::abort();
        (void)callback_reply_bytes(answer->reply);
    }
    (void)percent_decode(received);
    (void)parse_query(received);
    (void)content_length(received);
    return 0;
}
