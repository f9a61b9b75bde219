/*
 * Finds, parses, writes, loads and stores the settings file. load_prefs and save_prefs both find
 * the file through prefs_path. load_prefs turns every failure into a default Prefs with all
 * settings absent, while save_prefs reports a failure as false.
 */
#include "src/state/prefs.h"

#include "src/platform/user_dir.h"
#include "src/records/json.h"
#include "src/records/reader.h"

namespace mirevox {

namespace fs = std::filesystem;

std::optional<fs::path> prefs_path() {
    auto dir = platform::user_dir();
    // Without a per-user folder there is no settings file, so the caller gets no path at all
    // rather than a relative one.
    if (!dir) return std::nullopt;
    return *dir / "prefs.json";
}

Result<Prefs> read_prefs(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(value.error());
    static constexpr records::Field<Prefs> fields[] = {
        records::may<&Prefs::their_lang>("their_lang"),
        records::may<&Prefs::my_lang>("my_lang"),
        records::may<&Prefs::vault>("vault"),
        records::may<&Prefs::talk_layout>("talk_layout"),
    };
    // In the object form every key may be missing; with array_needs_all set, an array must give a
    // value for each of the four fields.
    return records::read_record(*value, fields, {.array_needs_all = true});
}

std::string prefs_text(const Prefs& prefs) {
    auto text = [](const std::optional<std::string>& s) { return s ? json::quote(*s) : std::string("null"); };
    std::string out;
    out.reserve(128);
    out += "{\"their_lang\":" + text(prefs.their_lang);
    out += ",\"my_lang\":" + text(prefs.my_lang);
    out += ",\"vault\":" + text(prefs.vault);
    // talk_layout is written as a bare JSON number and the strings through json::quote, so a list
    // view with only my_lang set gives
    // {"their_lang":null,"my_lang":"ko","vault":null,"talk_layout":0}.
    out += ",\"talk_layout\":" + (prefs.talk_layout ? std::to_string(*prefs.talk_layout) : std::string("null"));
    out += "}";
    return out;
}

Prefs load_prefs() {
    auto path = prefs_path();
    if (!path) return {};
    auto text = platform::read_own_file(*path);  // unreadable, not a regular file or too large: the defaults
    if (!text) return {};
    // json::parse also refuses text that is not valid UTF-8.
    auto prefs = read_prefs(*text);
    // A parse or field error throws away the whole file, not just the bad key.
    return prefs ? std::move(prefs).value() : Prefs{};
}

bool save_prefs(const Prefs& prefs) {
    auto path = prefs_path();
    if (!path) return false;
    platform::make_own_folder(path->parent_path());  // on failure the write below fails too
    return platform::write_own_file(*path, prefs_text(prefs));
}

}  // namespace mirevox
