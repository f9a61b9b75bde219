#include "tests/support/notes_folder.h"

#include <algorithm>
#include <cstdio>

namespace mirevox::testing {
namespace {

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

const std::vector<std::string> kFamily = {"Kim", "Lee", "Park", "Choi", "Jung", "Kang", "Cho", "Yoon", "Jang", "Lim"};
const std::vector<std::string> kGiven = {"Minsoo", "Jiwon", "Sora", "Hyunwoo", "Yuna", "Jisoo", "Dohyun", "Seoyeon",
                                         "Junho", "Haeun", "Emily", "James", "Sarah", "Daniel", "Olivia", "Noah"};
const std::vector<std::string> kFamilyKo = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const std::vector<std::string> kGivenKo = {"민수", "지원", "소라", "현우", "유나", "지수", "도현", "서연", "준호", "하은"};
const std::vector<std::string> kProducts = {"Router", "Sensor", "Gateway", "Charger", "Panel", "Hub", "Camera", "Switch"};
const std::vector<std::string> kProductsKo = {"라우터", "센서", "게이트웨이", "충전기", "패널", "허브", "카메라", "스위치"};
const std::vector<std::string> kTopics = {"Pricing", "Roadmap", "Hiring", "Support", "Launch", "Budget", "Security", "Sales"};
const std::vector<std::string> kTopicsKo = {"가격", "로드맵", "채용", "지원", "출시", "예산", "보안", "영업"};

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& v) {
    // Skewed towards the front of the list, as real words are.
    const std::size_t a = rng() % v.size(), b = rng() % v.size();
    return v[std::min(a, b)];
}

std::string date(std::mt19937& rng) {
    char buf[16];
    const auto year = static_cast<unsigned>(2 + rng() % 3);
    const auto month = static_cast<unsigned>(1 + rng() % 12);
    const auto day = static_cast<unsigned>(1 + rng() % 28);
    std::snprintf(buf, sizeof buf, "202%u-%02u-%02u", year, month, day);
    return buf;
}

struct Kind {
    const char* folder;
    const char* type;
    bool korean;
};
const Kind kKinds[] = {{"meetings", "meeting", false}, {"회의록", "회의", true},   {"people", "person", false},
                       {"사람", "사람", true},         {"products", "product", false}, {"제품", "제품", true},
                       {"projects", "project", false}, {"daily", "daily", false},   {"업무일지", "일지", true}};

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

}  // namespace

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

NotesFolder make_notes_folder(int notes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    NotesFolder folder;
    std::vector<const Kind*> kinds;
    for (int i = 0; i < notes; ++i) {
        kinds.push_back(&kKinds[rng() % std::size(kKinds)]);
        folder.titles.push_back(title_for(rng, *kinds.back(), i));
    }
    auto link = [&](std::mt19937& r) { return "[[" + folder.titles[r() % folder.titles.size()] + "]]"; };
    for (int i = 0; i < notes; ++i) {
        const Kind& kind = *kinds[i];
        const bool ko = kind.korean;
        std::string text = "---\n";
        text += ko ? "종류: " : "type: ";
        text += kind.type;
        text += "\n";
        if (rng() % 3 == 0) text += "aliases: [" + std::string(ko ? "별칭 " : "alias ") + std::to_string(i) + "]\n";
        text += "tags: [" + (ko ? pick(rng, kTopicsKo) : pick(rng, kTopics)) + ", " + date(rng).substr(0, 4) + "]\n";
        text += "date: " + date(rng) + "\n";
        text += "owner: \"" + link(rng) + "\"\n";
        if (rng() % 2 == 0) text += "attendees:\n  - \"" + link(rng) + "\"\n  - \"" + link(rng) + "\"\n";
        if (rng() % 3 == 0) text += "status: " + std::string(ko ? "진행 중" : "in progress") + "\n";
        text += "---\n# " + folder.titles[i] + "\n\n";
        const std::size_t target = 2500 + rng() % 7500;
        while (text.size() < target) {
            const unsigned shape = rng() % 6;
            if (shape == 0) {
                text += "\n## " + (ko ? pick(rng, kTopicsKo) : pick(rng, kTopics)) + "\n";
            } else if (shape <= 2) {
                for (int k = 0; k < 3; ++k) text += "- " + make_sentence(rng, ko) + "\n";
            } else {
                for (int k = 0; k < 4; ++k) {
                    text += make_sentence(rng, ko) + " ";
                    if (rng() % 5 == 0) text += (rng() % 4 ? link(rng) : "[[" + folder.titles[rng() % notes] + "|see]]") + " ";
                }
                text += "\n";
            }
        }
        folder.bytes += text.size();
        folder.files.push_back({std::string(kind.folder) + "/" + folder.titles[i] + ".md", std::move(text)});
    }
    std::sort(folder.files.begin(), folder.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return folder;
}

}  // namespace mirevox::testing
