#include "src/knowledge/tasks.h"

#include <chrono>
#include <functional>
#include <exception>
#include <utility>
#include <vector>

#include "src/account/endpoints.h"
#include "src/knowledge/vault.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/session/session.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"


namespace mirevox {

namespace {

struct ScoringJob {
    std::optional<std::string> question;
    EventRef event;
    std::vector<TranscriptLine> transcript;
    std::shared_ptr<const NoteIndex> index;
    std::string their_lang;
    SuggestRequest request;  // the result
};

void run_scoring(ScoringJob& job) {
    job.request = prepare_suggest_request(std::move(job.question), std::move(job.event), job.transcript,
                                          job.index.get(), std::move(job.their_lang));
}

// POSTs a JSON body to a path of the web origin. These requests carry no authorization: the event
// id and operator code in the body identify the session.
Task<std::optional<WebReply>> post_to_web(std::string_view path, const json::Value& body) {
    const HttpClient client = http_client();
    HttpRequest request = json_request("POST", endpoints().web_origin + std::string(path), body);
    auto response = co_await client.send(std::move(request));
    co_return web_reply(response);
}

Helpers blocking_helpers() {
    return Helpers{post_blocking, Runtime::blocking_count - 1};
}

std::optional<EventRef> event_ref(const std::optional<CurrentEvent>& event) {
    if (!event) return std::nullopt;
    return EventRef{event->event_id, event->operator_code};
}

}  // namespace

std::optional<WebReply> web_reply(const Result<HttpResponse>& response) {
    if (!response) return std::nullopt;
    return WebReply{response->status, response->body, !response->body_error, response->body_too_large};
}

Task<void> vault_load_task(WeakWindow window, std::shared_ptr<SharedState> state, std::string folder,
                           std::uint64_t generation, BeforeFolderOpen before_open) {
    auto load = std::make_shared<VaultLoad>();
    try {
        // The build shares its work with the other threads of the blocking pool it runs on.
        auto scan = [folder, before_open = std::move(before_open)] {
            return load_vault(folder, blocking_helpers(), before_open);
        };
        *load = co_await spawn_blocking(std::move(scan));
    } catch (const std::exception&) {
        *load = {};  // the job did not finish normally
        load->failed = true;
    }
    if (!load->index) load->index = std::make_shared<NoteIndex>();
    {
        auto s = state->lock();
        if (s->vault_generation != generation) co_return;  // replaced or disconnected meanwhile
        s->note_index = std::move(load->index);
    }
    ui_vault_indexed(window, std::move(folder), std::move(load->rows));
    // The folder shows fewer notes than it holds, or none; the user learns that this is not what
    // the folder holds.
    if (load->failed || !load->unreadable.empty())
        show_notice(window, std::string(load->failed ? VAULT_LOAD_FAILED : VAULT_PARTLY_READ));
}

Task<void> suggestions_task(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> question) {
    auto job = std::make_shared<ScoringJob>();
    std::optional<EventRef> event;
    {
        auto s = state->lock();
        event = event_ref(s->current_event);
        job->transcript = s->transcript;
        job->index = s->note_index;
        job->their_lang = s->prefs.their_lang.value_or("en");
    }
    if (!event) co_return;
    job->question = std::move(question);
    job->event = std::move(*event);

    // Scoring reads the whole index: it runs on the blocking pool, not on a runtime worker.
    auto scoring = [job] { run_scoring(*job); };
    co_await spawn_blocking(std::move(scoring));
    const SuggestRequest& request = job->request;

    ui_suggest_busy(window);
    const json::Value body = suggest_request_body(request);
    auto reply = co_await post_to_web(SUGGEST_PATH, body);
    SuggestOutcome outcome = read_suggest_reply(reply, request.notes);
    if (outcome.rows)
        ui_suggestions(window, std::move(*outcome.rows), std::move(outcome.status));
    else
        ui_suggest_status(window, std::move(outcome.status));
}

Task<void> suggestion_debounce_task(WeakWindow window, std::shared_ptr<SharedState> state, DebounceNext next) {
    const auto quiet = timings().debounce;
    co_await sleep_until(std::chrono::steady_clock::now() + quiet);
    std::optional<SteadyTime> last_change = state->lock()->last_transcript_change;
    if (debounce_should_request(last_change, std::chrono::steady_clock::now(), quiet))
        take_step(next.request_suggestions, std::move(window), std::move(state), std::nullopt);
}

Task<void> summary_task(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> error,
                        SummaryNext next) {
    EndedSession ended;
    bool is_talk = false;
    std::optional<EventRef> event;
    std::vector<TranscriptLine> transcript;
    std::string my_lang, their_lang;
    {
        auto s = state->lock();
        ended = end_session(*s);
        is_talk = s->is_talk;
        event = event_ref(s->current_event);
        transcript = s->transcript;
        my_lang = s->prefs.my_lang.value_or("ko");
        their_lang = s->prefs.their_lang.value_or("en");
    }
    // The state lock is released: the session's own lock is awaited inside `stop`.
    if (ended.running && next.stop) {
        Task<void> stopping = next.stop(std::move(ended.running));
        co_await std::move(stopping);
    }

    // What follows belongs to this end only while no sign-out or newer start came after it: a late
    // summary never shows on the next account's or the next session's page.
    while_current(*state, ended.after, [&] {
        if (ended.start_cut_short) ui_busy_off(window);  // the start that was cut short shows nothing more
        ui_session_ended(window, std::move(error));
    });

    if (auto body = summary_request_body(is_talk, event, transcript, my_lang, their_lang)) {
        auto reply = co_await post_to_web(SUMMARY_PATH, *body);
        if (auto summary = read_summary_reply(reply))
            while_current(*state, ended.after, [&] { ui_summary(window, std::move(summary->first), std::move(summary->second)); });
    }
    take_step(next.refresh_account, std::move(window), std::move(state));
}

}  // namespace mirevox
