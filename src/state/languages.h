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
};

// "zh-tw" is named but never offered in the pickers; the speech service gets "zh" for it.
inline constexpr std::array<Language, 31> LANGUAGES{{
    {"ko", "한국어", "한국어"},
    {"en", "영어", "English"},
    {"ja", "일본어", "日本語"},
    {"zh", "중국어(간체)", "简体中文"},
    {"zh-tw", "중국어(번체)", "繁體中文"},
    {"vi", "베트남어", "Tiếng Việt"},
    {"id", "인도네시아어", "Bahasa Indonesia"},
    {"es", "스페인어", "Español"},
    {"fr", "프랑스어", "Français"},
    {"de", "독일어", "Deutsch"},
    {"pt", "포르투갈어", "Português"},
    {"ru", "러시아어", "Русский"},
    {"ar", "아랍어", "العربية"},
    {"th", "태국어", "ภาษาไทย"},
    {"it", "이탈리아어", "Italiano"},
    {"hi", "힌디어", "हिन्दी"},
    {"tr", "튀르키예어", "Türkçe"},
    {"pl", "폴란드어", "Polski"},
    {"nl", "네덜란드어", "Nederlands"},
    {"uk", "우크라이나어", "Українська"},
    {"fa", "페르시아어", "فارسی"},
    {"he", "히브리어", "עברית"},
    {"ms", "말레이어", "Bahasa Melayu"},
    {"fil", "필리핀어", "Filipino"},
    {"bn", "벵골어", "বাংলা"},
    {"ta", "타밀어", "தமிழ்"},
    {"sv", "스웨덴어", "Svenska"},
    {"el", "그리스어", "Ελληνικά"},
    {"ro", "루마니아어", "Română"},
    {"cs", "체코어", "Čeština"},
    {"hu", "헝가리어", "Magyar"},
}};

// The Korean name of an exact (case-sensitive) code; an unknown code names itself.
std::string language_name(std::string_view code);

// The rows of the table not yet visited.
using LanguageCursor = std::span<const Language>;

// The next picker row, advancing the cursor; rows of "zh-tw" are passed over unless `keep`.
// The native name is empty where it equals the Korean name.
std::optional<LanguageOption> next_language_row(LanguageCursor& cursor, bool keep);
std::vector<LanguageOption> language_rows(LanguageCursor cursor, bool keep);

// The 30 rows of a language picker.
std::vector<LanguageOption> language_options();

}  // namespace mirevox
