/*
 * Builds notes folders in memory for tests and benchmarks, and writes deep chains of real folders
 * to disk. make_notes_folder draws everything from one mt19937 seeded by the caller. A first pass
 * picks each note's kind and title, and a second writes markdown with front matter, headings,
 * bullet lists and paragraphs whose wiki links may name any title. Sentences come either from
 * fixed common-word lists or, for the wide vocabulary, from wide_word, which mixes common words
 * with generated rare words, names, numbers and codes whose frequencies fall off steeply.
 * write_folder_chain instead works on real directories, one level at a time, through open
 * directory descriptors.
 */
#include "tests/support/notes_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace mirevox::testing {
namespace {

// Common English words; pick favours the earlier entries, so the words placed first turn up most
// often.
const std::vector<std::string> kEnglish = {
    "the", "we", "will", "need", "to", "review", "pricing", "for", "next", "quarter", "customer", "asked", "about",
    "delivery", "schedule", "and", "support", "contract", "team", "agreed", "that", "budget", "is", "too", "high",
    "should", "send", "a", "proposal", "by", "Friday", "meeting", "notes", "on", "product", "launch", "plan", "with",
    "sales", "marketing", "engineering", "follow", "up", "call", "discount", "volume", "order", "shipping", "warehouse",
    "inventory", "forecast", "revenue", "margin", "target", "risk", "issue", "bug", "release", "version", "feature",
    "request", "feedback", "survey", "interview", "hiring", "candidate", "onboarding", "training", "workshop",
    "partner", "vendor", "invoice", "payment", "terms", "renewal", "license", "seats", "trial", "demo", "slides",
    "deck", "summary", "action", "items", "owner", "deadline", "status", "update", "blocked", "waiting", "approval",
    "legal", "security", "audit", "compliance", "data", "migration", "server", "cloud", "latency", "outage",
    "incident", "root", "cause", "fix", "test", "coverage", "performance", "memory", "price", "list", "quote",
    "competitor", "offer", "lower", "higher", "than", "expected", "last", "year", "month", "week", "today",
    "tomorrow", "morning", "afternoon", "office", "remote", "travel", "visit", "Seoul", "Busan", "Tokyo", "Berlin",
    "London", "headquarters", "branch", "region", "market", "share", "growth", "churn", "retention", "pipeline",
    "lead", "opportunity", "deal", "closed", "won", "lost", "because", "of", "their", "our", "they", "it", "was",
    "were", "has", "have", "had", "not", "yet", "already", "maybe", "probably", "must", "can", "could", "would",
    "first", "second", "final", "draft", "document", "spreadsheet", "email", "thread", "chat", "channel",
    "decision", "option", "alternative", "recommend", "prefer", "compare", "numbers", "figures", "chart", "report",
    "board", "investor", "funding", "round", "valuation", "hardware", "software", "firmware", "router", "sensor",
    "battery", "charger", "cable", "display", "panel", "module", "kit", "bundle", "warranty", "return", "repair"};

// The Korean counterpart of kEnglish, used for notes whose kind is Korean; the same bias towards
// the front applies.
const std::vector<std::string> kKorean = {
    "다음", "분기", "가격", "정책을", "검토해야", "합니다", "고객이", "납기", "일정에", "대해", "물어봤습니다", "지원",
    "계약", "조건을", "팀은", "예산이", "너무", "높다는", "데", "동의했습니다", "금요일까지", "제안서를", "보내기로",
    "했습니다", "회의", "내용", "제품", "출시", "계획", "영업팀", "마케팅", "개발팀", "후속", "통화", "할인", "물량",
    "주문", "배송", "창고", "재고", "예측", "매출", "이익률", "목표", "위험", "문제", "버그", "배포", "버전", "기능",
    "요청", "피드백", "설문", "면접", "채용", "후보자", "교육", "워크숍", "협력사", "공급업체", "청구서", "결제",
    "갱신", "라이선스", "체험판", "시연", "자료", "요약", "담당자", "마감일", "상태", "진행", "상황", "승인을",
    "기다리는", "중입니다", "법무", "보안", "감사", "데이터", "이전", "서버", "클라우드", "지연", "장애", "원인",
    "수정", "테스트", "성능", "메모리", "견적", "경쟁사", "제안", "낮은", "높은", "예상보다", "작년", "이번",
    "달", "주", "오늘", "내일", "오전", "오후", "사무실", "재택", "출장", "방문", "서울", "부산", "도쿄", "본사",
    "지사", "지역", "시장", "점유율", "성장", "이탈", "유지", "파이프라인", "거래", "성사", "실패", "때문에",
    "우리", "그들은", "이미", "아직", "아마", "반드시", "먼저", "두번째", "최종", "초안", "문서", "메일", "채널",
    "결정", "대안", "추천", "비교", "수치", "보고서", "이사회", "투자", "라우터", "센서", "배터리", "충전기",
    "케이블", "모듈", "보증", "반품", "수리", "가격표를", "확인하고", "공유해", "주세요", "논의했습니다", "정리했습니다",
    "회의록", "고객사", "담당", "일정", "조율이", "필요합니다", "문의가", "들어왔습니다", "검토", "결과를"};

// Name, product and topic lists; each English list has a Korean list that is used in the same
// places for Korean kinds.
const std::vector<std::string> kFamily = {"Kim", "Lee", "Park", "Choi", "Jung", "Kang", "Cho", "Yoon", "Jang", "Lim"};
const std::vector<std::string> kGiven = {"Minsoo", "Jiwon", "Sora", "Hyunwoo", "Yuna", "Jisoo", "Dohyun", "Seoyeon",
                                         "Junho", "Haeun", "Emily", "James", "Sarah", "Daniel", "Olivia", "Noah"};
const std::vector<std::string> kFamilyKo = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const std::vector<std::string> kGivenKo = {"민수", "지원", "소라", "현우", "유나", "지수", "도현", "서연", "준호", "하은"};
const std::vector<std::string> kProducts = {"Router", "Sensor", "Gateway", "Charger", "Panel", "Hub", "Camera", "Switch"};
const std::vector<std::string> kProductsKo = {"라우터", "센서", "게이트웨이", "충전기", "패널", "허브", "카메라", "스위치"};
const std::vector<std::string> kTopics = {"Pricing", "Roadmap", "Hiring", "Support", "Launch", "Budget", "Security", "Sales"};
const std::vector<std::string> kTopicsKo = {"가격", "로드맵", "채용", "지원", "출시", "예산", "보안", "영업"};

// Returns the smaller of two uniform indices, so index k has probability (2(n−k)−1)/n²: with ten
// entries the first is drawn 19 times in 100 and the last once. Each call takes two draws.
template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& v) {
    // Skewed towards the front of the list, as real words are.
    const std::size_t a = rng() % v.size(), b = rng() % v.size();
    return v[std::min(a, b)];
}

// The year digit, 2 to 4, is appended to the fixed "202" prefix, and days stop at 28 so every
// month and day pair exists. The draws are always year, then month, then day, since each is its
// own statement.
std::string date(std::mt19937& rng) {
    char buf[16];
    const auto year = static_cast<unsigned>(2 + rng() % 3);
    const auto month = static_cast<unsigned>(1 + rng() % 12);
    const auto day = static_cast<unsigned>(1 + rng() % 28);
    std::snprintf(buf, sizeof buf, "202%u-%02u-%02u", year, month, day);
    return buf;
}

// folder is the subfolder in the note's path, type is written into the front matter and chooses
// the title shape, and korean selects the Korean words, keys and particles.
struct Kind {
    const char* folder;
    const char* type;
    bool korean;
};
// Nine kinds, five English and four Korean, drawn uniformly for each note; projects has no Korean
// counterpart.
const Kind kKinds[] = {{"meetings", "meeting", false}, {"회의록", "회의", true},   {"people", "person", false},
                       {"사람", "사람", true},         {"products", "product", false}, {"제품", "제품", true},
                       {"projects", "project", false}, {"daily", "daily", false},   {"업무일지", "일지", true}};

// Chooses the shape by comparing the type text; every shape includes the note index i. The only
// type not matched above the last line is 일지, which gets the work-log shape.
std::string title_for(std::mt19937& rng, const Kind& kind, int i) {
    const std::string n = std::to_string(i);
    const std::string t(kind.type);
    if (t == "meeting") return date(rng) + " " + pick(rng, kTopics) + " review " + n;
    if (t == "회의") return date(rng) + " " + pick(rng, kTopicsKo) + " 회의 " + n;
    if (t == "person") return pick(rng, kGiven) + " " + pick(rng, kFamily) + " " + n;
    if (t == "사람") return pick(rng, kFamilyKo) + pick(rng, kGivenKo) + " " + n;
    if (t == "product") return "HB-" + n + " " + pick(rng, kProducts);
    if (t == "제품") return "HB-" + n + " " + pick(rng, kProductsKo);
    if (t == "project") return "Project " + pick(rng, kTopics) + " " + n;
    if (t == "daily") return "Daily " + date(rng) + " " + n;
    return "업무일지 " + date(rng) + " " + n;
}

// The wide vocabulary: besides the common words, words that grow with the folder as real notes'
// words do: rare words (drawn from an unbounded list, the rarer the less often), names, compounds,
// amounts, dates, times, phone numbers, order numbers, versions, hashes and addresses, and Korean
// nouns with their particles.
const std::vector<std::string> kOnsets = {"b",  "br", "c",  "ch", "cl", "cr", "d",  "dr", "f",  "fl", "fr", "g",  "gl",  "gr",
                                          "h",  "j",  "k",  "l",  "m",  "n",  "p",  "pl", "pr", "qu", "r",  "s",  "sc",  "sh",
                                          "sk", "sl", "sm", "sn", "sp", "st", "str", "t", "th", "tr", "v",  "w",  "wh", "z"};
// The repeated plain vowels make a, e and o more likely than the pairs.
const std::vector<std::string> kVowels = {"a", "e", "i", "o", "u", "a", "e", "o", "ai", "ea", "ee", "io", "oo", "ou", "y"};
// Three empty codas let many syllables end on the vowel.
const std::vector<std::string> kCodas = {"", "", "", "n", "r", "s", "t", "l", "m", "nd", "nt", "st", "x", "ck", "ng", "rd", "sh"};
// Five of the 21 suffixes are empty, so about a quarter of English rare words carry none.
const std::vector<std::string> kSuffixes = {"", "", "", "", "", "s", "ing", "ed", "er", "ers", "ation", "ly",
                                            "ness", "able", "ism", "ist", "ment", "ity", "ous", "ive", "al"};
// Particles after a noun that ends in a consonant, and the same after one that ends in a vowel.
const std::vector<std::pair<std::string, std::string>> kParticles = {
    {"은", "는"},     {"이", "가"},     {"을", "를"},         {"과", "와"},     {"으로", "로"},   {"의", "의"},
    {"에", "에"},     {"에서", "에서"}, {"도", "도"},         {"만", "만"},     {"까지", "까지"}, {"부터", "부터"},
    {"에게", "에게"}, {"처럼", "처럼"}, {"보다", "보다"},     {"이라도", "라도"}, {"에서는", "에서는"},
    {"으로는", "로는"}, {"이랑", "랑"}, {"이나", "나"},       {"에게는", "에게는"}, {"과의", "와의"}};
// Domains for the addresses made in wide_code.
const std::vector<std::string> kDomains = {"hanbit.co.kr", "example.com", "partner.io", "mail.net", "corp.kr"};
// Prefixes for generated codes such as PO-1234, and for product titles in wide_title.
const std::vector<std::string> kCodePrefixes = {"INV", "PO", "SKU", "OPS", "CS", "HR", "QA", "PRJ", "ORD", "RMA"};

// The rare word numbered `id`: the same text for the same id, in English or in Hangul syllables.
std::string rare_word(std::uint32_t id, bool korean) {
    // A generator of its own, seeded from the id alone, makes the word depend only on id and
    // language and not on the caller's generator. The language bit gives English and Korean words
    // for one id different seeds.
    std::mt19937 r(id * 2654435761u + (korean ? 1u : 0u));
    std::string w;
    // One to three syllables, or one more when id is a multiple of 7: id 14 gets two to four.
    const auto syllables = static_cast<unsigned>(1 + r() % 3 + (id % 7 == 0));
    for (unsigned k = 0; k < syllables; ++k) {
        if (korean) {
            // Initial, medial and (for about a third) final sound, composed into one syllable.
            // The sounds of everyday words: no doubled initials, the plainer vowels, common finals.
            static const unsigned initials[] = {0, 2, 3, 5, 6, 7, 9, 11, 11, 12, 14, 15, 16, 17, 18};
            static const unsigned medials[] = {0, 0, 1, 4, 4, 5, 6, 8, 8, 9, 12, 13, 14, 17, 18, 20, 20};
            static const unsigned finals[] = {0, 0, 0, 0, 0, 0, 1, 4, 4, 8, 8, 16, 17, 19, 21, 21};
            const auto initial = initials[r() % std::size(initials)];
            const auto medial = medials[r() % std::size(medials)];
            const auto final_ = finals[r() % std::size(finals)];
            // Unicode Hangul composition: 19 initials × 21 medials × 28 finals counted from
            // U+AC00, with final 0 meaning none. Every table entry stays inside those ranges, so c
            // is always a syllable.
            const unsigned c = 0xAC00 + (initial * 21 + medial) * 28 + final_;
            // Three-byte UTF-8 covers every Hangul syllable: 0xAC00 becomes EA B0 80.
            w += static_cast<char>(0xE0 | (c >> 12));
            w += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            w += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // An English syllable is an onset and a vowel. A coda always closes the last syllable
            // and closes an earlier one a third of the time.
            w += kOnsets[r() % kOnsets.size()];
            w += kVowels[r() % kVowels.size()];
            if (k + 1 == syllables || r() % 3 == 0) w += kCodas[r() % kCodas.size()];
        }
    }
    // A lone Korean syllable gets a second one, so no Korean rare word is a single syllable.
    if (korean && syllables == 1) w += "리";
    // Only English words take a suffix, and it is often empty.
    if (!korean) w += kSuffixes[r() % kSuffixes.size()];
    return w;
}

// A number drawn so that small ones are common and large ones rare, 1 to `range` - 1.
std::uint32_t zipf_id(std::mt19937& rng, double range) {
    // u is uniform in [0, 1), so the result is log-uniform on [1, range): with range 5000, u = 0.5
    // gives exp(0.5·ln 5000) ≈ 70.7, truncated to 70.
    const double u = static_cast<double>(rng()) / 4294967296.0;
    return static_cast<std::uint32_t>(std::exp(u * std::log(range)));
}

// A number drawn from an unbounded power law (n is k times as likely as k n roughly as k^1.5):
// the more words drawn, the more new ones, though fewer and fewer for each word drawn, as the
// words of a growing set of notes do.
std::uint32_t power_law_id(std::mt19937& rng) {
    // Adding 1 keeps u in (0, 1], so 1/u² is at least 1 and never infinite. A value reaches n or
    // more with probability 1/√n: u = 0.5 gives 4 and u = 0.01 gives 10000. The cap keeps the cast
    // within 32 bits.
    const double u = (static_cast<double>(rng()) + 1.0) / 4294967296.0;
    return static_cast<std::uint32_t>(std::min(1.0 / (u * u), 4.0e9));
}

// A number of the same set that does not look drawn from the front of it.
std::uint32_t scrambled(std::uint32_t id) { return id * 2654435761u >> 3; }

// Uppercases only an ASCII lowercase first letter; empty strings and words that start with Hangul
// or a digit come back unchanged.
std::string capitalized(std::string w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
    return w;
}

// Whether a Hangul word's last syllable ends in a consonant.
bool ends_in_consonant(std::string_view w) {
    // Decodes the last three bytes as one three-byte UTF-8 character. A word that ends in ASCII
    // decodes to a value outside the Hangul range and gives false, and a syllable index that is a
    // multiple of 28 has no final consonant.
    if (w.size() < 3) return false;
    const auto b = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(w[w.size() - 3 + k])); };
    const unsigned c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return c >= 0xAC00 && c <= 0xD7A3 && (c - 0xAC00) % 28 != 0;
}

// With the pair 을/를, for example, a noun that ends in a final consonant takes 을 and one that ends
// in a vowel takes 를.
std::string with_particle(std::mt19937& rng, std::string noun) {
    const auto& [after_consonant, after_vowel] = pick(rng, kParticles);
    return noun + (ends_in_consonant(noun) ? after_consonant : after_vowel);
}

// Draws are made one statement at a time, so that the folder does not depend on the order in
// which a compiler evaluates operands.
unsigned below(std::mt19937& rng, unsigned n) { return static_cast<unsigned>(rng() % n); }

// Korean names are a listed family name plus one Korean rare word; English names are two
// capitalized English rare words. The offsets give given names, family names and Korean names id
// ranges of their own, and zipf_id makes a few names recur often.
std::string person_name(std::mt19937& rng, bool korean) {
    if (korean) {
        std::string family = pick(rng, kFamilyKo);
        return family + rare_word(200000 + zipf_id(rng, 5000), true);
    }
    std::string given = capitalized(rare_word(100000 + zipf_id(rng, 5000), false));
    return given + " " + capitalized(rare_word(300000 + zipf_id(rng, 800), false));
}

// Shape 6 returns before a and b are drawn, so a date uses fewer draws than the other shapes.
std::string wide_number(std::mt19937& rng) {
    char buf[48];
    const unsigned shape = below(rng, 7);
    if (shape == 6) return date(rng);
    const unsigned a = below(rng, 100000), b = below(rng, 10000);
    switch (shape) {
        // An amount with a thousands group: a = 1234 and b = 7 give 1 + 1234 % 999 = 236 and 7 %
        // 20 * 50 = 350, so "236,350". The group is always a multiple of 50 below 1000.
        case 0: std::snprintf(buf, sizeof buf, "%u,%03u", 1 + a % 999, b % 20 * 50); break;
        case 1: std::snprintf(buf, sizeof buf, "%u.%u%%", a % 100, b % 10); break;
        // Hours 8 to 18, and minutes 0, 15, 30 or 45.
        case 2: std::snprintf(buf, sizeof buf, "%02u:%02u", 8 + a % 11, b % 4 * 15); break;
        case 3: {  // the phone numbers of the people the notes name, some far more often than others
            const std::uint32_t who = scrambled(power_law_id(rng));
            // After scrambled, who is below 2^29. Its low four decimal digits and the next four
            // form the two groups, so one power-law id always gives the same number.
            std::snprintf(buf, sizeof buf, "010-%04u-%04u", who % 10000, who / 10000 % 10000);
            break;
        }
        case 4: std::snprintf(buf, sizeof buf, "%u", a % 3000); break;
        // Shape 5 is a multiplier from 1.0x to 9.9x.
        default: std::snprintf(buf, sizeof buf, "%u.%ux", 1 + a % 9, b % 10); break;
    }
    return buf;
}

// Five equally likely shapes; the address in the last case is built as a std::string and returned
// without using buf.
std::string wide_code(std::mt19937& rng) {
    char buf[64];
    switch (below(rng, 5)) {
        case 0: {
            const std::string prefix = pick(rng, kCodePrefixes);
            // Scrambled power-law ids make a few codes recur often, while their numbers do not
            // gather near zero.
            std::snprintf(buf, sizeof buf, "%s-%u", prefix.c_str(), scrambled(power_law_id(rng)) % 100000);
            break;
        }
        case 1: {
            const unsigned year = 2 + below(rng, 3);
            std::snprintf(buf, sizeof buf, "INV-202%u-%05u", year, scrambled(power_law_id(rng)) % 100000);
            break;
        }
        case 2: {
            const unsigned major = below(rng, 5), minor = below(rng, 30);
            std::snprintf(buf, sizeof buf, "v%u.%u.%u", major, minor, below(rng, 20));
            break;
        }
        // Values below 0x10000000 never need an eighth hex digit, and padding makes them all seven
        // digits long.
        case 3: std::snprintf(buf, sizeof buf, "%07x", below(rng, 0x10000000)); break;
        default: {
            const std::string user = rare_word(100000 + zipf_id(rng, 5000), false);
            const std::string family = pick(rng, kFamily);
            return user + "." + family + "@" + pick(rng, kDomains);
        }
    }
    return buf;
}

// Cumulative thresholds on r: 60% common words, 22% rare words, 5% compounds, 4% names, 5% numbers
// and 4% codes.
std::string wide_word(std::mt19937& rng, bool korean) {
    const unsigned r = below(rng, 100);
    if (r < 60) {
        // In Korean, one common word in four is replaced by a topic or product noun with a
        // particle.
        if (korean && below(rng, 4) == 0) return with_particle(rng, pick(rng, below(rng, 2) ? kTopicsKo : kProductsKo));
        return pick(rng, korean ? kKorean : kEnglish);
    }
    if (r < 82) {
        std::string w = rare_word(power_law_id(rng), korean);
        // Korean rare words take a particle three times in five.
        return korean && below(rng, 5) < 3 ? with_particle(rng, w) : w;
    }
    if (r < 87) {  // compounds
        // English compounds join a rare word and a common word with a hyphen. Korean ones join a
        // topic and a rare word with no space, and half of them take a particle.
        std::string head = korean ? pick(rng, kTopicsKo) : rare_word(zipf_id(rng, 20000), false);
        if (!korean) return head + "-" + pick(rng, kEnglish);
        std::string w = head + rare_word(zipf_id(rng, 20000), true);
        return below(rng, 2) ? with_particle(rng, w) : w;
    }
    if (r < 91) {
        std::string name = person_name(rng, korean);
        if (!korean || below(rng, 2)) return name;
        // Half of Korean names stand bare; of the rest, half get 님 before the particle.
        return with_particle(rng, below(rng, 2) ? name + "님" : name);
    }
    if (r < 96) return wide_number(rng);
    return wide_code(rng);
}

// A sentence of the wide vocabulary, in Korean or English.
std::string wide_sentence(std::mt19937& rng, bool korean) {
    // Five to fifteen words, as in make_sentence; about one gap in twelve becomes a comma.
    const int count = 5 + static_cast<int>(rng() % 11);
    std::string s;
    for (int k = 0; k < count; ++k) {
        std::string w = wide_word(rng, korean);
        if (k == 0 && !korean) w = capitalized(std::move(w));
        if (k) s += below(rng, 12) == 0 ? ", " : " ";
        s += w;
    }
    static const char* const ends[] = {".", ".", ".", "?", "!"};
    return s + ends[below(rng, 5)];
}

// Meetings and projects keep the shapes of title_for, but half of their topics are rare words with
// ids below 3000. People and products get generated names, and daily and work-log kinds fall back
// to title_for.
std::string wide_title(std::mt19937& rng, const Kind& kind, int i) {
    const std::string n = std::to_string(i);
    const std::string t(kind.type);
    const bool ko = kind.korean;
    auto topic = [&] {
        if (below(rng, 2)) return ko ? pick(rng, kTopicsKo) : pick(rng, kTopics);
        return capitalized(rare_word(zipf_id(rng, 3000), ko));
    };
    if (t == "meeting" || t == "회의") {
        // The date is drawn in its own statement, before topic(), so its draws always come first.
        const std::string day = date(rng);
        return day + " " + topic() + (ko ? " 회의 " : " review ") + n;
    }
    if (t == "person" || t == "사람") return person_name(rng, ko) + " " + n;
    if (t == "product" || t == "제품") {
        const std::string prefix = pick(rng, kCodePrefixes);
        return prefix + "-" + n + " " + capitalized(rare_word(zipf_id(rng, 2000), ko));
    }
    if (t == "project") return "Project " + topic() + " " + n;
    return title_for(rng, kind, i);
}

}  // namespace

// Uses the common lists only, five to fifteen words. After any word a number below 5000 is added
// one time in 40, and three endings in five are periods.
std::string make_sentence(std::mt19937& rng, bool korean) {
    const auto& words = korean ? kKorean : kEnglish;
    const int count = 5 + static_cast<int>(rng() % 11);
    std::string s;
    for (int k = 0; k < count; ++k) {
        std::string w = pick(rng, words);
        if (k == 0 && !korean && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
        if (k) s += ' ';
        s += w;
        if (rng() % 40 == 0) s += " " + std::to_string(rng() % 5000);
    }
    static const char* const ends[] = {".", ".", ".", "?", "!"};
    return s + ends[rng() % 5];
}

// Every draw comes from the one generator seeded with seed. With notes at zero, both loops are
// skipped and the folder is empty.
NotesFolder make_notes_folder(int notes, std::uint32_t seed, bool wide_vocabulary) {
    std::mt19937 rng(seed);
    NotesFolder folder;
    std::vector<const Kind*> kinds;
    // All titles are made first, so a link in any note can name any other note, including one
    // written later.
    for (int i = 0; i < notes; ++i) {
        kinds.push_back(&kKinds[rng() % std::size(kKinds)]);
        folder.titles.push_back(wide_vocabulary ? wide_title(rng, *kinds.back(), i) : title_for(rng, *kinds.back(), i));
    }
    // Both sentence makers have the same signature, so one function pointer serves either
    // vocabulary.
    auto sentence = wide_vocabulary ? wide_sentence : make_sentence;
    // Draws from the generator it is given and may pick any title, the note's own included.
    auto link = [&](std::mt19937& r) { return "[[" + folder.titles[r() % folder.titles.size()] + "]]"; };
    for (int i = 0; i < notes; ++i) {
        const Kind& kind = *kinds[i];
        const bool ko = kind.korean;
        // The front matter holds the type key in the note's language, optional aliases and status,
        // tags made of a topic and a year, a date, an owner link, and attendee links half the
        // time.
        std::string text = "---\n";
        text += ko ? "종류: " : "type: ";
        text += kind.type;
        text += "\n";
        if (rng() % 3 == 0) text += "aliases: [" + std::string(ko ? "별칭 " : "alias ") + std::to_string(i) + "]\n";
        // The first four characters of a date are its year.
        text += "tags: [" + (ko ? pick(rng, kTopicsKo) : pick(rng, kTopics)) + ", " + date(rng).substr(0, 4) + "]\n";
        text += "date: " + date(rng) + "\n";
        text += "owner: \"" + link(rng) + "\"\n";
        if (rng() % 2 == 0) text += "attendees:\n  - \"" + link(rng) + "\"\n  - \"" + link(rng) + "\"\n";
        if (rng() % 3 == 0) text += "status: " + std::string(ko ? "진행 중" : "in progress") + "\n";
        text += "---\n# " + folder.titles[i] + "\n\n";
        // The body target is 2500 to 9999 bytes. The check runs before each block, so a note ends
        // less than one block past its target.
        const std::size_t target = 2500 + rng() % 7500;
        while (text.size() < target) {
            // One shape in six is a heading, two in six a three-item list, and three in six a
            // paragraph of four sentences.
            const unsigned shape = rng() % 6;
            if (shape == 0) {
                text += "\n## " + (ko ? pick(rng, kTopicsKo) : pick(rng, kTopics)) + "\n";
            } else if (shape <= 2) {
                for (int k = 0; k < 3; ++k) text += "- " + sentence(rng, ko) + "\n";
            } else {
                for (int k = 0; k < 4; ++k) {
                    text += sentence(rng, ko) + " ";
                    // One sentence in five is followed by a link; a quarter of those links use the
                    // [[title|see]] form with shown text.
                    if (rng() % 5 == 0) text += (rng() % 4 ? link(rng) : "[[" + folder.titles[rng() % notes] + "|see]]") + " ";
                }
                text += "\n";
            }
        }
        // bytes counts all generated text, front matter included.
        folder.bytes += text.size();
        // The path is the kind's folder, then the title and .md, so titles become file names
        // exactly as they are.
        folder.files.push_back({std::string(kind.folder) + "/" + folder.titles[i] + ".md", std::move(text)});
    }
    // Sorting by path makes the order of the list independent of the order of generation.
    std::sort(folder.files.begin(), folder.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return folder;
}

namespace {

// Writes to the name n.md in the folder open as dir, replacing any file already there. A short
// write or a failed close both give false, and the close runs even when the write fell short.
bool write_note_at(int dir, const std::string& text) {
    const int fd = ::openat(dir, "n.md", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

}  // namespace

// Builds depth nested folders named d under root, each holding an n.md that names its level. With
// side_folders, each d also holds a folder z with a note of its own. Every folder is opened
// relative to the previous descriptor, so no call is passed more than a single name, however deep
// the chain.
bool write_folder_chain(const std::filesystem::path& root, int depth, bool side_folders) {
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = dir >= 0;
    // The loop stops at the first failure, and ok stays false from then on.
    for (int level = 1; ok && level <= depth; ++level) {
        ok = ::mkdirat(dir, "d", 0700) == 0;
        const int next = ok ? ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(dir);
        dir = next;
        ok = dir >= 0 && write_note_at(dir, "level " + std::to_string(level));
        if (ok && side_folders) {
            ok = ::mkdirat(dir, "z", 0700) == 0;
            const int side = ok ? ::openat(dir, "z", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            ok = side >= 0 && write_note_at(side, "beside level " + std::to_string(level));
            if (side >= 0) ::close(side);
        }
    }
    // dir is -1 when the root or a level failed to open, and then there is nothing to close.
    if (dir >= 0) ::close(dir);
    return ok;
}

}  // namespace mirevox::testing
