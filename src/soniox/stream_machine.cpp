#include "src/soniox/stream_machine.h"

#include <utility>

// g++ 12 reports variants of variants moved into the action list as maybe uninitialized; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace mirevox {

namespace in = stream_input;
namespace act = stream_action;

StreamMachine::StreamMachine(RecognizerConfig config, Timings timings)
    : config_(std::move(config)), t_(timings) {}

void StreamMachine::handle(StreamInput input, StreamMoment moment, std::vector<StreamAction>& out) {
    out.clear();
    out_ = &out;
    const bool is_stop = std::holds_alternative<in::Stop>(input);
    switch (state_) {
    case State::idle:
        if (std::holds_alternative<in::Start>(input)) {
            emit(stream_event::Connecting{0});
            begin_attempt();
        }
        break;
    case State::fetching_key:
        if (auto* k = std::get_if<in::KeyArrived>(&input)) {
            if (!k->key.ok()) {
                fail_attempt(k->key.error());
            } else {
                key_ = std::move(k->key).value();
                out.push_back(act::Open{key_});
                state_ = State::opening;
            }
        } else {
            while_disconnected(input);
        }
        break;
    case State::opening:
        if (std::holds_alternative<in::Opened>(input)) {
            out.push_back(act::SendText{start_request_text(config_, key_)});
            state_ = State::sending_start;
        } else if (auto* f = std::get_if<in::OpenFailed>(&input)) {
            fail_attempt(std::move(f->reason));
        } else {
            take_audio(input);
        }
        break;
    case State::sending_start:
        if (std::holds_alternative<in::Written>(input)) {
            attempt_ = 0;
            emit(stream_event::Connected{});
            last_sent_ = moment.now;
            out.push_back(act::Listen{});
            state_ = State::streaming;
            pump(moment);
        } else if (!lost_connection(input)) {
            take_audio(input);
        }
        break;
    case State::streaming:
        if (is_stop) {
            begin_finish();
        } else if (auto* r = std::get_if<in::Reply>(&input)) {
            on_reply(r->text, moment);
        } else if (std::holds_alternative<in::Tick>(input) && moment.now - last_sent_ >= t_.stream_keepalive) {
            out.push_back(act::SendText{KEEPALIVE_MESSAGE});
            state_ = State::writing;
        } else if (!lost_connection(input)) {
            take_audio(input);
            pump(moment);
        }
        break;
    case State::writing:
        if (std::holds_alternative<in::Written>(input)) {
            last_sent_ = moment.now;
            state_ = State::streaming;
            pump(moment);
        } else if (!lost_connection(input)) {
            take_audio(input);  // a chunk or the end of the queue waits for the write to finish
        }
        break;
    case State::sending_end:
        if (std::holds_alternative<in::Written>(input)) {
            out.push_back(act::Wait{t_.stream_drain});
            state_ = State::draining;
        } else if (std::holds_alternative<in::WriteFailed>(input)) {
            finish_done();
        }
        break;
    case State::draining:
        // Only the last words count now: chunks and the stop are of no use any more.
        if (auto* r = std::get_if<in::Reply>(&input)) {
            on_drain_reply(r->text);
        } else if (std::holds_alternative<in::ReadFailed>(input) || std::holds_alternative<in::TimerFired>(input)) {
            finish_done();
        }
        break;
    case State::backing_off:
        if (std::holds_alternative<in::TimerFired>(input)) {
            emit(stream_event::Reconnecting{"", attempt_});
            begin_attempt();
        } else {
            while_disconnected(input);
        }
        break;
    case State::done:
        break;
    }
    out_ = nullptr;
}

void StreamMachine::emit(StreamEvent event) { out_->push_back(act::Emit{std::move(event)}); }

void StreamMachine::begin_attempt() {
    out_->push_back(act::FetchKey{});
    state_ = State::fetching_key;
}

// The connection of this attempt is gone (or never came): the open line is completed, then the
// next attempt waits its back-off, unless the reconnects in a row are used up.
void StreamMachine::fail_attempt(std::string reason) {
    flush();
    if (attempt_ >= t_.max_reconnects) {
        emit(stream_event::Error{std::move(reason)});
        end_run();
        return;
    }
    ++attempt_;
    emit(stream_event::Reconnecting{std::move(reason), attempt_});
    out_->push_back(act::Wait{t_.backoff(attempt_)});
    state_ = State::backing_off;
}

void StreamMachine::end_run() {
    emit(stream_event::Ended{});
    out_->push_back(act::Done{});
    state_ = State::done;
}

// After the stop: the service is told that the audio ended and its last words are read until it
// reports `finished`, closes, fails or the drain time passes.
void StreamMachine::begin_finish() {
    out_->push_back(act::SendText{""});
    state_ = State::sending_end;
}

void StreamMachine::finish_done() {
    flush();
    out_->push_back(act::Drop{});
    end_run();
}

// While no connection streams: the stop ends the run at once; a chunk waits for the next one.
void StreamMachine::while_disconnected(StreamInput& input) {
    if (std::holds_alternative<in::Stop>(input)) end_run();
    else take_audio(input);
}

// A write or a read of the open connection failed: it is dropped and the attempt fails.
bool StreamMachine::lost_connection(StreamInput& input) {
    std::string* reason = nullptr;
    if (auto* w = std::get_if<in::WriteFailed>(&input)) reason = &w->reason;
    else if (auto* r = std::get_if<in::ReadFailed>(&input)) reason = &r->reason;
    if (reason == nullptr) return false;
    out_->push_back(act::Drop{});
    fail_attempt(std::move(*reason));
    return true;
}

void StreamMachine::take_audio(StreamInput& input) {
    if (auto* a = std::get_if<in::AudioArrived>(&input)) {
        held_ = std::move(a->chunk);
        credit_out_ = false;
    } else if (std::holds_alternative<in::AudioClosed>(input)) {
        audio_closed_ = true;
        credit_out_ = false;
    }
}

// What a streaming connection does next: write the chunk it holds, end once the audio queue is
// closed, or ask for one more chunk. Chunks stay in the queue (oldest first) while no connection
// streams.
void StreamMachine::pump(const StreamMoment& moment) {
    if (held_) {
        out_->push_back(act::SendAudio{std::move(*held_)});
        held_.reset();  // a chunk whose write fails is lost
        state_ = State::writing;
        return;
    }
    if (audio_closed_) {
        // The session let go of its audio: a stop that came with it wins, so that the last words
        // are kept.
        if (moment.stop_fired) {
            begin_finish();
        } else {
            out_->push_back(act::Drop{});
            end_run();
        }
        return;
    }
    if (!credit_out_) {
        out_->push_back(act::Credit{});
        credit_out_ = true;
    }
}

void StreamMachine::on_reply(const std::string& text, const StreamMoment& moment) {
    SpeechReply reply = read_reply(text, lines_);
    if (reply.error_code) {
        out_->push_back(act::Drop{});
        if (!is_fatal_error_code(*reply.error_code)) {
            fail_attempt(std::move(reply.error_text));
        } else {
            emit(stream_event::Error{std::move(reply.error_text)});
            end_run();
        }
        return;
    }
    if (!reply.lines.empty()) emit(stream_event::Transcript{std::move(reply.lines)});
    pump(moment);
}

void StreamMachine::on_drain_reply(const std::string& text) {
    SpeechReply reply = read_reply(text, lines_);
    if (!reply.lines.empty()) emit(stream_event::Transcript{std::move(reply.lines)});
    if (reply.finished || reply.error_code) finish_done();
}

// The half-finished line as a completed one, when there is one.
void StreamMachine::flush() {
    if (lines_.text.empty() && lines_.translation.empty()) return;
    std::vector<LineChange> out;
    flush_pending_line(lines_, out);
    if (!out.empty()) emit(stream_event::Transcript{std::move(out)});
}

}  // namespace mirevox
