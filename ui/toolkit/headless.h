// A window backend without a window, for tests and for tools that only need layout: it keeps the
// root, measures with `FakeTextMeasurer`, and keeps popups in a list (closing one drops its tree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/toolkit/window.h"

namespace mirevox::ui {

class HeadlessBackend : public WindowBackend {
public:
    void attach_root(const TreeHandle& root) override {
        root_ = root.downgrade();
        ++attach_count;
    }
    TextMeasurer& text_measurer() override { return measurer; }
    std::uint64_t show_popup(PopupRequest request) override {
        std::uint64_t id = ++last_popup_id_;
        popups.emplace(id, std::move(request));
        return id;
    }
    void close_popup(std::uint64_t id) override {
        auto it = popups.find(id);
        if (it == popups.end()) return;
        PopupRequest closing = std::move(it->second);
        popups.erase(it);
        ++closed_popups;
    }
    // Kept until a test runs them (`run_pending`).
    void run_later(std::function<void()> fn) override { later.push_back(std::move(fn)); }
    // Runs what was asked to run later, including what those ask in turn; answers how many ran.
    std::size_t run_pending() {
        std::size_t ran = 0;
        while (!later.empty()) {
            std::vector<std::function<void()>> now = std::move(later);
            later.clear();
            for (auto& fn : now) fn();
            ran += now.size();
        }
        return ran;
    }
    const TreeWeak& root() const { return root_; }

    FakeTextMeasurer measurer;
    std::map<std::uint64_t, PopupRequest> popups;
    int attach_count = 0;
    int closed_popups = 0;
    std::vector<const TreeObject*> unregistered;
    std::vector<std::function<void()>> later;

protected:
    void release_tree_resources(const ItemTreeTable*, TreeObject* tree) override { unregistered.push_back(tree); }

private:
    TreeWeak root_;
    std::uint64_t last_popup_id_ = 0;
};

class HeadlessContext : public ToolkitContext {
public:
    Result<std::shared_ptr<WindowBackend>> create_window_backend() override {
        ++created;
        if (fail) return fail_with("no window backend");
        if (before_create) before_create();
        auto b = std::make_shared<HeadlessBackend>();
        last = b;
        return std::shared_ptr<WindowBackend>(b);
    }
    static Failure fail_with(const char* m) { return Failure{m}; }

    bool fail = false;
    int created = 0;
    std::function<void()> before_create;  // lets a test re-enter during creation
    std::weak_ptr<HeadlessBackend> last;
};

}  // namespace mirevox::ui
