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
        if (m.useCase == "meeting" || m.useCase == "talk") kept.push_back(std::move(m));
    auto key = [](const Meeting& m) { return m.lastUsedAt.value_or(m.createdAt.value_or(0.0)); };
    std::stable_sort(kept.begin(), kept.end(), [&](const Meeting& a, const Meeting& b) { return key(a) > key(b); });
    return kept;
}

Task<void> account_refresh_task(WeakWindow window, std::shared_ptr<SharedState> state, RefreshNext next) {
    std::optional<Account> account;
    AccountGeneration signed_in;
    std::optional<std::string> tenant;
    {
        auto s = state->lock();
        account = s->account;
        signed_in = s->account_generation;
        tenant = s->tenant_id;
    }
    if (!account) co_return;
    ui_busy_on(window);

    // After every request: once its account is gone (signed out, expired, or another one signed in)
    // the refresh ends without a word. Neither its tenant nor its list may reach the next account,
    // and its failure, a rejected token above all, is not the next account's to be told or signed
    // out for; the sign-out or sign-in has already ended the busy state.
    auto fail = [&](ApiError error) {
        if (while_current(*state, signed_in, [] {})) take_step(next.show_error, window, state, std::move(error));
    };
    if (!tenant) {
        ApiResult me = co_await api_request("GET", "/api/auth/me", account->token, std::nullopt, std::nullopt);
        if (!me.ok()) {
            fail(me.error());
            co_return;
        }
        tenant = tenant_of_user(me.value());
        if (!tenant) {
            fail(ApiError{std::string(ACCOUNT_NOT_READY), false});
            co_return;
        }
    }
    if (!while_current(*state, signed_in, [&](StateFields& s) { s.tenant_id = *tenant; })) co_return;

    ApiResult events = co_await api_request("GET", "/api/tenants/" + encode_path_segment(*tenant) + "/events",
                                            account->token, *tenant, std::nullopt);
    if (!events.ok()) {
        fail(events.error());
        co_return;
    }
    std::vector<Meeting> meetings = history_of_events(events.value());
    // Rows and list under one hold of the lock, so that two refreshes racing each other can never
    // leave one list on screen and the other behind it: a row click always starts the meeting shown.
    while_current(*state, signed_in, [&](StateFields& s) {
        post_history(window, meetings);
        s.meetings = std::move(meetings);
        ui_busy_off(window);
    });
}

}  // namespace mirevox
