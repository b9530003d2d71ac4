/*
 * Turns key presses into numbered listening sessions and the child's answers into spells, with two
 * channels between the game loop and the threads. poll_voice_casting sends a session number, the
 * driver writes it to the child, the reader cuts the child's output into lines, and a later poll
 * takes them. Failures to start a thread or the child, and a child that ends without a word, all
 * become an "ERROR" line, so the poll has one failure path. Closing the session channel starts the
 * shutdown: the driver kills the child, which ends the output and lets the reader finish.
 */
#include "voice/voice_casting.h"


#include "game/tables.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "voice/speech_script.h"

namespace {

constexpr const char* SPEECH_PROGRAM = "orvek-speech";
constexpr size_t READ_BUFFER_BYTES = 8192;

// Tags of the child's lines.
constexpr std::string_view READY_TAG = "READY", ERROR_TAG = "ERROR", LANGUAGE_TAG = "LANGUAGE", MIC_TAG = "MIC",
                           LISTENING_TAG = "LISTENING", SPELL_TAG = "SPELL";

// The order of SPELLS is part of the protocol: the child answers with a position in this list, and
// poll_voice_casting returns that position as the spell.
std::vector<std::string_view> spell_names() {
    std::vector<std::string_view> names;
    for (const SpellRow& row : SPELLS) names.push_back(row.name);
    return names;
}

// ASCII white space: space, tab, line feed, form feed, carriage return (not the vertical tab).
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The tokens are views into `line` and must not outlive it. "SPELL 3 7" gives "SPELL", "3" and
// "7"; a blank line gives none.
std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        // White space at the end of the line leaves i equal to start, which would otherwise add an
        // empty token.
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// A missing token and one that parse_u32 rejects look the same to the caller, so a malformed line
// is ignored like one for another session.
std::optional<uint32_t> token_number(const std::vector<std::string_view>& tokens, size_t at) {
    if (at >= tokens.size()) return std::nullopt;
    return parse_u32(tokens[at]);
}

}  // namespace

// Nothing here checks that the program exists; a failed start shows up later, when the driver
// sends "ERROR".
SpeechCommand speech_program_command(const std::string& folder) {
    SpeechCommand command;
    command.program = join_path(folder, SPEECH_PROGRAM);
    for (std::string_view name : spell_names()) command.arguments.emplace_back(name);
    command.options.discard_errors = true;
    return command;
}

SpeechCommand speech_child_command() {
#ifdef _WIN32
    SpeechCommand command;
    command.program = powershell_path(env_text("SystemRoot").value_or(""));
    command.arguments = powershell_arguments(speech_script_for(spell_names()));
    command.options.discard_errors = true;
    // PowerShell is a console program, and without this its window could appear over the game.
    command.options.hidden_window = true;
    return command;
#else
    auto folder = executable_folder();
    // The empty program name makes the driver report "ERROR" without trying to start anything.
    if (!folder) return SpeechCommand{};
    return speech_program_command(*folder);
#endif
}

VoiceCastingState start_voice_casting() { return start_voice_casting_with(speech_child_command()); }

VoiceCastingState start_voice_casting_with(SpeechCommand command) {
    auto sessions = make_casting_channel<uint32_t>();
    auto lines = make_casting_channel<std::string>();
    // The lambda keeps its own copies of both handles and the command, because this function
    // returns while the thread is still running.
    WorkerThread driver = start_worker_thread("speech-driver", [sessions, lines, command = std::move(command)] {
        speech_recognizer_thread(sessions, lines, command);
    });
    // Nobody joins the driver, so dropping the state never waits for the child to end. The driver
    // leaves by itself once receiving from the session channel fails.
    if (worker_thread_started(driver)) release_worker_thread(driver);
    else send_to_channel(*lines, std::string(ERROR_TAG));  // no thread: the same as no recogniser
    VoiceCastingState state;
    state.status = STARTING_TEXT;
    state.sessions = ChannelEnd<uint32_t>(sessions);
    state.lines = ChannelEnd<std::string>(lines);
    return state;
}

void speech_recognizer_thread(CastingChannelHandle<uint32_t> sessions, CastingChannelHandle<std::string> lines,
                              SpeechCommand command) {
    std::optional<ChildProcess> child;
    if (!command.program.empty()) child = start_child_process(command.program, command.arguments, command.options);
    if (!child) {
        send_to_channel(*lines, std::string(ERROR_TAG));
        return;
    }
    // The output gets its own handle so that the reader can read it while this thread writes input
    // to the child or kills it.
    ChildProcess output = take_child_output(*child);
    WorkerThread reader =
        start_worker_thread("speech-reader", [output, lines] { speech_output_reader(output, lines); });
    if (!worker_thread_started(reader)) {
        // No thread to read the child: end it, as when it cannot be started.
        close_child_output(output);
        kill_child_process(*child);
        wait_child_process(*child);
        send_to_channel(*lines, std::string(ERROR_TAG));
        return;
    }
    while (std::optional<uint32_t> session = receive_from_channel(*sessions)) {
        if (!write_child_input(*child, std::to_string(*session) + "\n")) break;  // the child is gone
    }
    // The kill has to come before the join: the reader reads until the output ends, so joining
    // while the child still runs could wait forever.
    kill_child_process(*child);  // one that has already ended is no error
    wait_child_process(*child);
    join_worker_thread(reader);
}

// Reads may split lines anywhere, so `pending` carries the unfinished part over. "READY\nLIS"
// followed by "TENING 1\n" sends "READY" and then "LISTENING 1".
void speech_output_reader(ChildProcess output, CastingChannelHandle<std::string> lines) {
    bool terminal_seen = false;
    std::string pending;
    bool open = true;
    while (open) {
        std::string chunk;
        chunk.reserve(READ_BUFFER_BYTES);
        open = read_child_output(output, chunk, -1);
        pending += chunk;
        // Every whole line, then at the end a last line without a line feed.
        for (;;) {
            size_t feed = pending.find('\n');
            // Once the output has ended, a rest without a line feed still counts as a line; substr
            // and erase then take all of it, and the next round stops on the empty text.
            if (feed == std::string::npos && (open || pending.empty())) break;
            std::string line = pending.substr(0, feed);
            pending.erase(0, feed == std::string::npos ? pending.size() : feed + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Text that is not UTF-8 ends the reading and drops what is left, so the failure is
            // reported below unless a final line came before it.
            if (!is_valid_utf8(line)) {
                open = false;
                pending.clear();
                break;
            }
            // Remembered so that no second "ERROR" follows. After "LANGUAGE" it would replace the
            // advice to install a recogniser with the general failure text.
            if (line == ERROR_TAG || line == LANGUAGE_TAG) terminal_seen = true;
            if (!send_to_channel(*lines, std::move(line))) {
                open = false;
                pending.clear();
                break;
            }
        }
    }
    close_child_output(output);
    if (!terminal_seen) send_to_channel(*lines, std::string(ERROR_TAG));
}

uint8_t poll_voice_casting(VoiceCastingState& state, bool can_listen, bool key_pressed, bool continuous) {
    // In push-to-cast one press opens listening and state.listening then holds it open, until
    // can_listen or ready turns false. A press before "READY" opens nothing.
    bool want = can_listen && state.ready && (continuous || key_pressed || state.listening);
    if (want != state.listening) {
        state.listening = want;
        uint32_t number = 0;
        if (want) {
            // From 0 this gives 1, and from 2147483647 the remainder is 0, so it gives 1 again.
            state.session = state.session % LAST_SESSION + 1;
            state.cast_done = false;
            number = state.session;
        }
        if (state.sessions.get()) send_to_channel(*state.sessions.get(), number);  // a closed channel is ignored
    }

    uint8_t result = NO_SPELL;
    CastingChannel<std::string>* lines = state.lines.get();
    while (lines) {
        std::optional<std::string> line = try_receive_from_channel(*lines);
        if (!line) break;
        std::vector<std::string_view> tokens = tokens_of(*line);
        if (tokens.empty()) continue;
        std::string_view tag = tokens[0];
        std::optional<uint32_t> n = token_number(tokens, 1);
        // Lines can arrive after their session has closed. With session 5 open, "SPELL 4 2" is a
        // late answer to session 4 and must not cast.
        bool current = want && n && *n == state.session;
        if (tag == READY_TAG) {
            state.ready = true;
            state.status = {};
        } else if (tag == ERROR_TAG) {
            // With ready false the next poll closes any open session, and no new one opens unless
            // "READY" arrives.
            state.ready = false;
            state.status = SPEECH_TEXTS.unavailable;
        } else if (tag == LANGUAGE_TAG) {
            state.status = SPEECH_TEXTS.language;
        } else if (tag == MIC_TAG) {
            if (current) state.status = SPEECH_TEXTS.microphone;
        } else if (tag == LISTENING_TAG) {
            if (current) state.status = LISTENING_TEXT;
        } else if (tag == SPELL_TAG) {
            // Push-to-cast takes the first valid spell of a session and ignores the rest;
            // continuous listening has no such limit.
            if (!current || !(continuous || !state.cast_done)) continue;
            std::optional<uint32_t> spell = token_number(tokens, 2);
            if (!spell || *spell >= SPELL_COUNT) continue;
            result = uint8_t(*spell);
            if (!continuous) {
                state.cast_done = true;
                // The child stops listening, but state.listening stays true. `want` therefore
                // still matches it and no new session opens until can_listen has been false for a
                // poll.
                if (state.sessions.get()) send_to_channel(*state.sessions.get(), 0u);
                state.status = RELEASE_TEXT;
            }
        }
    }

    // Only the two texts that belong to an open session are cleared. The starting text and the
    // failure texts stay until another line replaces them.
    if (!want && (state.status == RELEASE_TEXT || state.status == LISTENING_TEXT)) state.status = {};
    return result;
}
