/*
 * Builds a fixed list of named widget states and renders each one into a PNG and a JSON file of
 * accessible items. Each add_* function appends the states of one widget host. The state template
 * wraps a setup callback in a write closure that creates its own harness window, so no state sees
 * what another left behind. The list is built once, on first use, in states(), and its order is
 * the order of both gallery_state_names and write_gallery.
 */
#include "tools/snapshot/gallery.h"

#include <QtCore/QFile>

#include <functional>
#include <utility>

#include "src/state/languages.h"
#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {

namespace {

using testing::ButtonHost;
using testing::ComponentHarness;
using testing::FieldHost;
using testing::HarnessWindow;
using testing::SegmentsHost;
using testing::SelectorHost;

// One gallery entry: the stem of its file names, and a closure that renders it and writes to the
// PNG and JSON paths it is given.
struct State {
    std::string name;
    std::function<Status(const std::string& png, const std::string& json)> write;
};

// The text is written with a trailing newline; a failed open and a short write both give the same
// "cannot write <path>" error.
Status write_text(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    const QByteArray bytes = QByteArray::fromStdString(text + "\n");
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return fail("cannot write " + path);
    return ok_status();
}

// A state: the host alone in a window of w x h, set up by `setup`, then drawn.
template <class Host>
State state(std::string name, int w, int h, std::function<void(ComponentHarness<Host>&, Host&)> setup) {
    // w, h and setup are captured by value, so the closure stays valid after add_* returns. Each
    // call builds a fresh w x h harness, syncs it before setup and again after, and saves the PNG
    // at scale 2. The accessible JSON is written only when the PNG was saved.
    return State{std::move(name), [w, h, setup](const std::string& png, const std::string& json) -> Status {
                     ComponentHarness<Host> harness(w, h);
                     harness.sync();
                     setup(harness, harness.component());
                     harness.sync();
                     if (!harness.save_png(png, 2)) return fail("cannot write " + png);
                     return write_text(json, harness.accessible_json());
                 }};
}

// How point_at touches the widget: None sends nothing, Hover sends a hover, and Press sends a
// hover followed by a press.
enum class Pointer { None, Hover, Press };

void point_at(HarnessWindow& h, QPointF at, Pointer p) {
    if (p != Pointer::None) h.hover(at);
    if (p == Pointer::Press) h.press(at);
}

void add_buttons(std::vector<State>& out) {
    struct Look {
        const char* state;
        Pointer pointer;
        bool enabled;
    };
    // The disabled look also hovers, so its snapshot shows a disabled button under the pointer.
    const Look looks[] = {{"enabled", Pointer::None, true},
                          {"hovered", Pointer::Hover, true},
                          {"pressed", Pointer::Press, true},
                          {"disabled", Pointer::Hover, false}};
    const std::pair<const char*, ButtonStyle> styles[] = {{"primary", ButtonStyle::Primary},
                                                          {"secondary", ButtonStyle::Secondary},
                                                          {"danger", ButtonStyle::Danger},
                                                          {"ghost", ButtonStyle::Ghost}};
    // Four styles times four looks give sixteen states named button-<style>-<look>, for example
    // button-danger-pressed.
    for (const auto& [name, style] : styles)
        for (const Look& look : looks)
            out.push_back(state<ButtonHost>(std::string("button-") + name + "-" + look.state, 260, 80,
                                            [style, look](ComponentHarness<ButtonHost>& h, ButtonHost& host) {
                                                host.button.text.set("회의 시작하기");
                                                host.button.style.set(style);
                                                host.button.enabled.set(look.enabled);
                                                // The button spans x 20 to 180 and y 20 to 60, so
                                                // the pointer at (100, 40) lands on its centre; the
                                                // badge sits to its right, inside the 260-wide
                                                // window.
                                                host.button.place(20, 20, 160, 40);
                                                host.badge.x.set(196);
                                                host.badge.y.set(28);
                                                host.badge.text.set("대화");
                                                h.sync();
                                                point_at(h, QPointF(100, 40), look.pointer);
                                            }));
}

void add_fields(std::vector<State>& out) {
    // Wraps a per-state step: every field state starts from the same placeholder and geometry,
    // synced, before the step runs on the field.
    auto field = [](std::function<void(ComponentHarness<FieldHost>&, TextField&)> more) {
        return [more](ComponentHarness<FieldHost>& h, FieldHost& host) {
            host.field.placeholder.set("무엇이든 물어보세요");
            host.field.place(20, 20, 300, 44);
            h.sync();
            more(h, host.field);
        };
    };
    // Clicks 100 px in from the field's left edge, at its vertical middle (44 / 2 = 22); with the
    // field at (20, 20) that point is (120, 42).
    auto focus = [](ComponentHarness<FieldHost>& h, TextField& f) { h.click(QPointF(f.x.get() + 100, f.y.get() + 22)); };
    out.push_back(state<FieldHost>("field-empty", 340, 84, field([](auto&, TextField&) {})));
    out.push_back(state<FieldHost>("field-focused", 340, 84, field(focus)));
    out.push_back(state<FieldHost>("field-text", 340, 84, field([](auto&, TextField& f) { f.text.set("다음 주 일정을 알려 주세요"); })));
    // One string is committed and another is left as pre-edit, so committed text and the
    // composition show side by side.
    out.push_back(state<FieldHost>("field-preedit", 340, 84, field([focus](ComponentHarness<FieldHost>& h, TextField& f) {
                                       focus(h, f);
                                       h.commit("한글");
                                       h.preedit("입");
                                   })));
    // A first syllable composed in the empty field stands alone, without the hint under it.
    out.push_back(state<FieldHost>("field-preedit-empty", 340, 84, field([focus](ComponentHarness<FieldHost>& h, TextField& f) {
                                       focus(h, f);
                                       h.preedit("한");
                                   })));
    // The input type is switched before focusing and typing, so the typed characters go into a
    // field that is already in password mode.
    out.push_back(state<FieldHost>("field-password", 340, 84, field([focus](ComponentHarness<FieldHost>& h, TextField& f) {
                                       f.input_type.set(InputType::Password);
                                       focus(h, f);
                                       h.type("secret12");
                                   })));
    // There is no focus here: the text is set directly and the field is then disabled.
    out.push_back(state<FieldHost>("field-disabled", 340, 84, field([](auto&, TextField& f) {
                                       f.text.set("보낼 수 없어요");
                                       f.enabled.set(false);
                                   })));
}

void add_selectors(std::vector<State>& out) {
    // Returns a setup closure that copies caption, x, y and open. The list is filled from
    // language_options() with "en" current. When open is set, the closure clicks the middle of the
    // 180 x 40 selector at (x + 90, y + 20).
    auto selector = [](const char* caption, float x, float y, bool open) {
        return [=](ComponentHarness<SelectorHost>& h, SelectorHost& host) {
            LanguageSelector& s = host.selector;
            s.caption.set(caption);
            s.current.set("en");
            s.current_name.set("영어");
            s.languages.set(make_model<LanguageOption>(language_options()));
            s.place(x, y, 180, 40);
            h.sync();
            if (open) h.click(QPointF(x + 90, y + 20));
        };
    };
    out.push_back(state<SelectorHost>("selector-closed", 240, 80, selector("", 20, 20, false)));
    out.push_back(state<SelectorHost>("selector-caption", 240, 80, selector("상대", 20, 20, false)));
    out.push_back(state<SelectorHost>("selector-open", 280, 440, selector("읽기", 20, 20, true)));
    // Reuses the open setup and then hovers at (100, 64 + 6 + 72 + 18), which is (100, 160).
    out.push_back(state<SelectorHost>("selector-open-hovered", 280, 440,
                                      [open = selector("읽기", 20, 20, true)](ComponentHarness<SelectorHost>& h, SelectorHost& host) {
                                          open(h, host);
                                          h.hover(QPointF(100, 64 + 6 + 36 * 2 + 18));
                                      }));
    // The open list scrolled on, a page at a time, down to its end: with "selector-open" every
    // language's own name is seen whole in one of them.
    const std::pair<const char*, qreal> pages[] = {{"selector-open-page-2", -324}, {"selector-open-page-3", -648},
                                                   {"selector-open-end", -5000}};
    // The deltas -324 and -648 are one and two times the same step. Each is sent as a single wheel
    // event at (100, 240) after the list opens; the last state uses -5000.
    for (const auto& [name, dy] : pages)
        out.push_back(state<SelectorHost>(name, 280, 440,
                                          [open = selector("읽기", 20, 20, true), dy](ComponentHarness<SelectorHost>& h,
                                                                                    SelectorHost& host) {
                                              open(h, host);
                                              h.wheel(QPointF(100, 240), dy);
                                          }));
    // With the selector at (200, 360), its right edge (200 + 180 = 380) lies past the 320-wide
    // window and its bottom (400) is 40 px above the window's bottom, so this state opens the list
    // close to both edges.
    out.push_back(state<SelectorHost>("selector-open-near-edge", 320, 440, selector("상대", 200, 360, true)));
}

void add_segments(std::vector<State>& out) {
    // Names come from std::to_string, so -1 yields "segments-chosen--1"; the -1 is passed to
    // current_index unchanged.
    for (int chosen : {0, 1, -1})
        out.push_back(state<SegmentsHost>("segments-chosen-" + std::to_string(chosen), 360, 76,
                                          [chosen](ComponentHarness<SegmentsHost>& h, SegmentsHost& host) {
                                              host.control.options.set(make_model<std::string>(
                                                  {"컴퓨터 소리 (화상 회의)", "마이크 (마주 보는 회의)"}));
                                              host.control.current_index.set(chosen);
                                              host.control.place(20, 20, 320, 36);
                                              h.sync();
                                          }));
}

const std::vector<State>& states() {
    // The lambda runs only once, on first use, under C++'s thread-safe initialisation of
    // function-local statics. The order of the add_* calls fixes the order of every name list and
    // every write.
    static const std::vector<State> all = [] {
        std::vector<State> out;
        add_buttons(out);
        add_fields(out);
        add_selectors(out);
        add_segments(out);
        return out;
    }();
    return all;
}

}  // namespace

std::vector<std::string> gallery_state_names() {
    std::vector<std::string> names;
    // Copies the names in list order; no state is rendered.
    for (const State& s : states()) names.push_back(s.name);
    return names;
}

// For each state in order, writes <dir>/<name>.png and <dir>/<name>.json. It stops at the first
// failure, and the files of earlier states stay in place.
Status write_gallery(const std::string& dir) {
    for (const State& s : states())
        if (Status st = s.write(dir + "/" + s.name + ".png", dir + "/" + s.name + ".json"); !st) return st;
    return ok_status();
}

}  // namespace mirevox::ui
