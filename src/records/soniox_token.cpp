/*
 * Reads speech-service tokens from JSON by pairing each JSON member name with the SonioxToken
 * member it fills and passing that table to the shared record reader; the list reader runs the
 * token reader on each array element.
 */
#include "src/records/soniox_token.h"

#include "src/records/reader.h"

namespace mirevox {

using records::may;

Result<SonioxToken> token_from_value(const json::Value& value) {
    // Static and constexpr, so the table is built once and shared by every call.
    static constexpr records::Field<SonioxToken> fields[] = {
        may<&SonioxToken::text>("text"),
        may<&SonioxToken::is_final>("is_final"),
        may<&SonioxToken::translation_status>("translation_status"),
        may<&SonioxToken::language>("language"),
        may<&SonioxToken::source_language>("source_language"),
        may<&SonioxToken::speaker>("speaker"),
    };
    return records::read_record(value, fields);
}

Result<std::vector<SonioxToken>> tokens_from_value(const json::Value& value) {
    return records::read_list(value, &token_from_value);
}

}  // namespace mirevox
