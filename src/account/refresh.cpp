#include "src/account/refresh.h"

#include <algorithm>
#include <utility>

#include "src/account/api.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

std::optional<std::string> tenant_of_user(const json::Value& me) {
    if (!me.is_object()) return std::nullopt;
    auto memberships = me.find("memberships");
    if (memberships == me.end() || !memberships->is_array() || memberships->empty()) return std::nullopt;
    const auto& first = memberships->front();
    if (!first.is_object()) return std::nullopt;
    auto tenant = first.find("tenant");
    if (tenant == first.end() || !tenant->is_object()) return std::nullopt;
    auto id = tenant->find("id");
    if (id == tenant->end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

std::vector<Meeting> history_of_events(const json::Value& reply) {
    if (!reply.is_object()) return {};
    auto events = reply.find("events");
    if (events == reply.end()) return {};
    auto read = meetings_from_value(*events);
    if (!read) return {};
    std::vector<Meeting> kept;
    for (auto& m : *read)
        if (m.kind() != MeetingKind::other) kept.push_back(std::move(m));
    auto key = [](const Meeting& m) { return m.lastUsedAt.value_or(m.createdAt.value_or(0.0)); };
    std::stable_sort(kept.begin(), kept.end(), [&](const Meeting& a, const Meeting& b) { return key(a) > key(b); });
    return kept;
}

Task<void> account_refresh_task(WeakWindow window, std::shared_ptr<SharedState> state, RefreshNext next) {
    std::optional<Account> account = state->lock()->account;
    if (!account) co_return;
    ui_busy_on(window);
    std::optional<std::string> tenant = state->lock()->tenant_id;

    if (!tenant) {
        ApiResult me = co_await api_request("GET", "/api/auth/me", account->token, std::nullopt, std::nullopt);
        if (!me.ok()) {
            take_step(next.show_error, window, state, me.error());
            co_return;
        }
        tenant = tenant_of_user(me.value());
        if (!tenant) {
            take_step(next.show_error, window, state, ApiError{std::string(ACCOUNT_NOT_READY), false});
            co_return;
        }
    }
    state->lock()->tenant_id = *tenant;

    ApiResult events = co_await api_request("GET", "/api/tenants/" + encode_path_segment(*tenant) + "/events",
                                            account->token, *tenant, std::nullopt);
    if (!events.ok()) {
        take_step(next.show_error, window, state, events.error());
        co_return;
    }
    std::vector<Meeting> meetings = history_of_events(events.value());
    {
        // Rows and list under one hold of the lock, so that two refreshes racing each other can
        // never leave one list on screen and the other behind it: a row click always starts the
        // meeting shown.
        auto s = state->lock();
        post_history(window, meetings);
        s->meetings = std::move(meetings);
    }
    ui_busy_off(window);
}

}  // namespace mirevox
