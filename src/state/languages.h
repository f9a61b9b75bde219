// The languages offered for interpretation: code, Korean name and native name, in picker order.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/ui_rows.h"

namespace mirevox {

struct Language {
    std::string_view code;
    std::string_view name;  // Korean
    std::string_view native_name;
    // The code the speech service knows the language by: what the start request asks for and what
    // the service reports for the lines it hears in it.
    std::string_view service_code;
};

// "zh-tw" is named but never offered in the pickers; the speech service knows it as "zh", and
// Filipino as "tl".
inline constexpr std::array<Language, 31> LANGUAGES{{
    {"ko", "한국어", "한국어", "ko"},
    {"en", "영어", "English", "en"},
    {"ja", "일본어", "日本語", "ja"},
    {"zh", "중국어(간체)", "简体中文", "zh"},
    {"zh-tw", "중국어(번체)", "繁體中文", "zh"},
    {"vi", "베트남어", "Tiếng Việt", "vi"},
    {"id", "인도네시아어", "Bahasa Indonesia", "id"},
    {"es", "스페인어", "Español", "es"},
    {"fr", "프랑스어", "Français", "fr"},
    {"de", "독일어", "Deutsch", "de"},
    {"pt", "포르투갈어", "Português", "pt"},
    {"ru", "러시아어", "Русский", "ru"},
    {"ar", "아랍어", "العربية", "ar"},
    {"th", "태국어", "ภาษาไทย", "th"},
    {"it", "이탈리아어", "Italiano", "it"},
    {"hi", "힌디어", "हिन्दी", "hi"},
    {"tr", "튀르키예어", "Türkçe", "tr"},
    {"pl", "폴란드어", "Polski", "pl"},
    {"nl", "네덜란드어", "Nederlands", "nl"},
    {"uk", "우크라이나어", "Українська", "uk"},
    {"fa", "페르시아어", "فارسی", "fa"},
    {"he", "히브리어", "עברית", "he"},
    {"ms", "말레이어", "Bahasa Melayu", "ms"},
    {"fil", "필리핀어", "Filipino", "tl"},
    {"bn", "벵골어", "বাংলা", "bn"},
    {"ta", "타밀어", "தமிழ்", "ta"},
    {"sv", "스웨덴어", "Svenska", "sv"},
    {"el", "그리스어", "Ελληνικά", "el"},
    {"ro", "루마니아어", "Română", "ro"},
    {"cs", "체코어", "Čeština", "cs"},
    {"hu", "헝가리어", "Magyar", "hu"},
}};

// The Korean name of an exact (case-sensitive) code; an unknown code names itself.
std::string language_name(std::string_view code);

// The code the speech service knows an exact (case-sensitive) code by; an unknown code, in
// whatever letter case, is its own.
std::string service_language(std::string_view code);

// Whether a line the service heard in `language` is the user's own, spoken in `my_lang`: the
// service reports the code it knows the user's language by, so a Filipino ("fil") speaker's own
// lines come back as "tl". A line without a language is nobody's own.
bool is_mine(const std::optional<std::string>& language, std::string_view my_lang);

// The rows of the table not yet visited.
using LanguageCursor = std::span<const Language>;

// The next picker row, advancing the cursor; rows of "zh-tw" are passed over unless `keep`.
// The native name is empty where it equals the Korean name.
std::optional<LanguageOption> next_language_row(LanguageCursor& cursor, bool keep);
std::vector<LanguageOption> language_rows(LanguageCursor cursor, bool keep);

// The 30 rows of a language picker.
std::vector<LanguageOption> language_options();

}  // namespace mirevox
