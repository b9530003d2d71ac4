// Voice casting against a scripted child that speaks the protocol
// (fake_speech_child): the poll's rules, the threads and their failures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "voice/speech_script.h"
#include "voice/voice_casting.h"

namespace {

using namespace std::chrono_literals;
constexpr auto LIMIT = 10s;  // a bound for a child that should answer in milliseconds

// Start lines go before the "--" and session lines after it, which is how the child tells them
// apart: fake_child({"READY"}, {"MIC {n}"}) runs it with READY -- MIC {n}. The separator is added
// even when no session lines are given; the child then writes nothing for a session number above
// 0.
SpeechCommand fake_child(std::vector<std::string> start, std::vector<std::string> session = {}) {
    SpeechCommand c;
    c.program = FAKE_SPEECH_CHILD;
    c.arguments = std::move(start);
    c.arguments.push_back("--");
    for (std::string& s : session) c.arguments.push_back(std::move(s));
    return c;
}

// Counts under the channel's lock, because another thread fills the queue, and takes nothing out,
// so the next poll still finds each line counted here.
size_t waiting_lines(VoiceCastingState& state) {
    CastingChannel<std::string>& ch = *state.lines.get();
    std::lock_guard<std::mutex> guard(ch.lock);
    return ch.waiting.size();
}

// Compares whole lines and leaves the queue as it is; a line that a poll has already taken is no
// longer found.
bool line_waits(VoiceCastingState& state, const std::string& text) {
    CastingChannel<std::string>& ch = *state.lines.get();
    std::lock_guard<std::mutex> guard(ch.lock);
    for (const std::string& l : ch.waiting)
        if (l == text) return true;
    return false;
}

// Waits (bounded) until `count` lines wait on the line channel, untouched.
bool wait_for_lines(VoiceCastingState& state, size_t count) {
    auto end = std::chrono::steady_clock::now() + LIMIT;
    // The lock is held only inside waiting_lines, so the thread that fills the channel can get in
    // between two looks. More than `count` lines also end the wait.
    while (waiting_lines(state) < count)
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(2ms);
    return true;
}

// Polls with listening off until the child has reported READY.
bool poll_until_ready(VoiceCastingState& state) {
    auto end = std::chrono::steady_clock::now() + LIMIT;
    // Each poll takes the waiting lines, READY among them. With all three flags off no session
    // opens, so the session counter is still untouched when this returns.
    while (!state.ready) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll_voice_casting(state, false, false, false);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// One row is one fresh child and one session. The session's number is one above session_before:
// with 2 before, the session is 3, so "SPELL 3 4" belongs to it and casts 4, while "SPELL 2 4" is
// late and casts nothing.
struct SessionCase {
    const char* what;
    std::vector<std::string> session_lines;  // the child's answer to a session, "{n}" its number
    uint32_t session_before;                 // the counter before the key goes down
    bool continuous;
    uint8_t spell;                           // what the poll after the answer returns
    std::string_view status;                 // the status after it
};

TEST(VoiceCasting, ListeningSessionsAndTheirLines) {
    const SessionCase cases[] = {
        {"spell of the session", {"LISTENING {n}", "SPELL 3 4"}, 2, false, 4, RELEASE_TEXT},
        {"late answer of an earlier session", {"LISTENING {n}", "SPELL 2 4"}, 2, false, NO_SPELL, LISTENING_TEXT},
        {"index past the last spell", {"SPELL {n} 12"}, 0, false, NO_SPELL, {}},
        {"index not a number", {"SPELL {n} four", "SPELL {n}", "SPELL {n} -1"}, 0, false, NO_SPELL, {}},
        {"index with a plus", {"SPELL {n} +11"}, 0, false, 11, RELEASE_TEXT},
        {"push-to-cast takes the first", {"SPELL {n} 1", "SPELL {n} 2"}, 0, false, 1, RELEASE_TEXT},
        {"continuous takes the later", {"LISTENING {n}", "SPELL {n} 1", "SPELL {n} 2"}, 0, true, 2, LISTENING_TEXT},
        {"microphone missing", {"MIC {n}"}, 6, false, NO_SPELL, SPEECH_TEXTS.microphone},
        {"tabs and blank lines", {"", "  ", "SPELL\t{n}\t7 extra"}, 0, false, 7, RELEASE_TEXT},
        {"unknown tags", {"HELLO {n}", "spell {n} 3"}, 0, false, NO_SPELL, {}},
        {"a vertical tab is no separator", {"SPELL\v{n}\v3", "SPELL {n}\v3"}, 0, false, NO_SPELL, {}},
        {"form feed and carriage return separate", {"SPELL\f{n}\r9"}, 0, false, 9, RELEASE_TEXT},
        {"wrap after the last session", {"SPELL {n} 5"}, LAST_SESSION, false, 5, RELEASE_TEXT},
    };
    // Each row goes through the same steps: start, READY, open a session, let the whole answer
    // arrive, poll it once, then for a push-to-cast spell check the stop and the release.
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceCastingState state = start_voice_casting_with(fake_child({"READY"}, c.session_lines));
        EXPECT_EQ(state.status, STARTING_TEXT);
        ASSERT_TRUE(poll_until_ready(state));
        EXPECT_EQ(state.status, "");  // READY clears "Starting voice casting…"
        // Set only once the child is ready and before any session opens, so that the next poll
        // counts on from the row's number.
        state.session = c.session_before;
        // The key going down is passed only for push-to-cast rows; in continuous mode the session
        // has to open without it. No spell can come from this poll, since the child answers 200 ms
        // after it reads the number.
        EXPECT_EQ(poll_voice_casting(state, true, !c.continuous, c.continuous), NO_SPELL);
        // The counter wraps to 1 and not to 0, because 0 is the number that tells the child to
        // stop listening.
        uint32_t expected_session = c.session_before == LAST_SESSION ? 1 : c.session_before + 1;
        EXPECT_EQ(state.session, expected_session);
        EXPECT_TRUE(state.listening);
        // The whole answer must be queued before the next poll, so that one poll meets all of its
        // lines. Otherwise the rows with two spells could see "SPELL {n} 1" alone, and taking the
        // first or the later would not be told apart.
        ASSERT_TRUE(wait_for_lines(state, c.session_lines.size()));
        EXPECT_EQ(poll_voice_casting(state, true, false, c.continuous), c.spell);
        EXPECT_EQ(state.status, c.status);
        // Only push-to-cast ends its session with the first spell; in continuous mode the session
        // goes on and the status stays at listening.
        if (c.spell != NO_SPELL && !c.continuous) {
            EXPECT_TRUE(state.cast_done);
            // The child is told to stop listening, and nothing more casts in this session.
            ASSERT_TRUE(wait_for_lines(state, 1));
            EXPECT_TRUE(line_waits(state, "STOPPED"));
            // The second flag is still on, as for a held key, and this poll also takes the STOPPED
            // line; neither may bring a second cast.
            EXPECT_EQ(poll_voice_casting(state, true, false, false), NO_SPELL);
            // Releasing the key closes the session and clears "Release to cast again".
            EXPECT_EQ(poll_voice_casting(state, false, false, false), NO_SPELL);
            EXPECT_FALSE(state.listening);
            EXPECT_EQ(state.status, "");
        }
    }
}

TEST(VoiceCasting, LinesWhileNotListeningChangeNothing) {
    // The session counter starts at 0, so "MIC 0" carries the current number and still has to be
    // ignored, because no session is open.
    VoiceCastingState state = start_voice_casting_with(fake_child({"READY", "MIC 1", "LISTENING 1", "SPELL 1 3", "MIC 0"}));
    ASSERT_TRUE(wait_for_lines(state, 5));
    EXPECT_EQ(poll_voice_casting(state, false, true, false), NO_SPELL);  // key without may-listen: no session
    EXPECT_TRUE(state.ready);
    EXPECT_EQ(state.status, "");
    EXPECT_EQ(state.session, 0u);
    EXPECT_FALSE(state.listening);
}

TEST(VoiceCasting, NoSessionBeforeReadyNorWithoutTheKey) {
    VoiceCastingState state = start_voice_casting_with(fake_child({}, {"LISTENING {n}"}));
    EXPECT_EQ(poll_voice_casting(state, true, true, true), NO_SPELL);
    EXPECT_FALSE(state.listening);  // not ready yet
    // The child in this test sends no READY, so the flag is set by hand; the poll above had all
    // three flags on and was held back by it alone.
    state.ready = true;
    EXPECT_EQ(poll_voice_casting(state, true, false, false), NO_SPELL);
    EXPECT_FALSE(state.listening);  // push-to-cast opens only when the key goes down
    poll_voice_casting(state, true, true, false);
    EXPECT_TRUE(state.listening);
    EXPECT_EQ(state.session, 1u);
    ASSERT_TRUE(wait_for_lines(state, 1));
    poll_voice_casting(state, true, false, false);  // held: the session stays open
    EXPECT_EQ(state.status, LISTENING_TEXT);
    EXPECT_TRUE(state.listening);
    poll_voice_casting(state, false, false, false);
    EXPECT_EQ(state.status, "");
    // A new press after the release opens session 2: the counter moves on when a session opens,
    // and closing one leaves it alone.
    poll_voice_casting(state, true, true, false);
    EXPECT_EQ(state.session, 2u);
}

struct EndCase {
    const char* what;
    SpeechCommand child;
    std::string_view status;
};

TEST(VoiceCasting, ChildFailures) {
    SpeechCommand missing;
    missing.program = "/nonexistent/orvek-speech";
    const EndCase cases[] = {
        {"child missing", missing, SPEECH_TEXTS.unavailable},
        {"no program found at all", SpeechCommand{}, SPEECH_TEXTS.unavailable},
        {"child reports ERROR", fake_child({"ERROR"}), SPEECH_TEXTS.unavailable},
        {"child dies after READY without a last line", fake_child({"READY", "EXIT"}), SPEECH_TEXTS.unavailable},
        {"child dies before anything", fake_child({"EXIT"}), SPEECH_TEXTS.unavailable},
        {"no English model", fake_child({"LANGUAGE", "EXIT"}), SPEECH_TEXTS.language},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceCastingState state = start_voice_casting_with(c.child);
        auto end = std::chrono::steady_clock::now() + LIMIT;
        // Polls with the key down throughout, so in the READY then EXIT case a session may open
        // before the end of the output is noticed. The checks below demand that it is closed
        // again.
        while (state.status != c.status && std::chrono::steady_clock::now() < end) {
            poll_voice_casting(state, true, true, false);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(state.status, c.status);
        // The reader has seen the end of the output by now in the other
        // cases; after "LANGUAGE" no "ERROR" follows.
        std::this_thread::sleep_for(300ms);
        // Asks for listening in both modes at once, three times over: the failure text has to
        // stay, and neither the key nor continuous mode may open a session.
        for (int i = 0; i < 3; ++i) poll_voice_casting(state, true, true, true);
        EXPECT_EQ(state.status, c.status);
        EXPECT_FALSE(state.listening);
        EXPECT_FALSE(state.ready);
    }
}

TEST(VoiceCasting, ERRORAfterREADYStopsListeningForGood) {
    // ERROR is the answer to a session here, not a start line, so it arrives when the state is
    // already ready and listening.
    VoiceCastingState state = start_voice_casting_with(fake_child({"READY"}, {"ERROR"}));
    ASSERT_TRUE(poll_until_ready(state));
    poll_voice_casting(state, true, true, true);
    ASSERT_TRUE(wait_for_lines(state, 1));
    poll_voice_casting(state, true, true, true);
    EXPECT_FALSE(state.ready);
    EXPECT_EQ(state.status, SPEECH_TEXTS.unavailable);
    // A release followed by a fresh press would open a new session in a ready state; after ERROR
    // it must not.
    poll_voice_casting(state, false, false, false);
    poll_voice_casting(state, true, true, true);
    EXPECT_FALSE(state.listening);
}

TEST(VoiceCasting, DroppingTheStateEndsTheChild) {
    // A child that would run until its input closes; dropping the state must
    // end it and reap it.
    SpeechCommand sh;
    sh.program = "/bin/sh";
    // $$ is the shell's own process id, and cat holds the shell until its input closes. The PID
    // line is read straight from the channel, without a poll that would take it.
    sh.arguments = {"-c", "echo READY; echo \"PID $$\"; cat >/dev/null; exit 0"};
    std::string pid_line;
    {
        VoiceCastingState state = start_voice_casting_with(sh);
        ASSERT_TRUE(wait_for_lines(state, 2));
        CastingChannel<std::string>& ch = *state.lines.get();
        // Declared after `state`, so the lock is released before the state is destroyed at the end
        // of the block. The other order would destroy a mutex that is still held.
        std::lock_guard<std::mutex> guard(ch.lock);
        for (const std::string& l : ch.waiting) if (l.rfind("PID ", 0) == 0) pid_line = l;
    }
    ASSERT_EQ(pid_line.rfind("PID ", 0), 0u) << pid_line;
    // Drops the four characters "PID ", so "PID 4321" gives /proc/4321. A process that has exited
    // but was not waited for keeps its entry there, so the entry going away shows both that the
    // child ended and that it was reaped.
    std::filesystem::path proc = "/proc/" + pid_line.substr(4);
    auto end = std::chrono::steady_clock::now() + LIMIT;
    while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(std::filesystem::exists(proc)) << "the child lives on or was not waited for";
}

TEST(SpeechScript, SpellNamesGoInQuotedWithApostrophesDoubled) {
    // The last name is two apostrophes: doubled they make four, and the enclosing quotes bring it
    // to six.
    EXPECT_EQ(powershell_name_list({"Soul Bolt", "Ogre's Fist", "''"}), "'Soul Bolt', 'Ogre''s Fist', ''''''");
    EXPECT_EQ(powershell_name_list({}), "");
    std::string script = speech_script_for({"Soul Bolt", "Veil Step"});
    EXPECT_EQ(script.find("__SPELL_NAMES__"), std::string::npos);
    EXPECT_NE(script.find("@('Soul Bolt', 'Veil Step')"), std::string::npos);
    EXPECT_EQ(SPEECH_SCRIPT.find("__SPELL_NAMES__"), SPEECH_SCRIPT.rfind("__SPELL_NAMES__"));  // exactly once
    // The tags are the words the poll acts on, so script and poll must change together. Those
    // followed by a number are sought with their trailing space.
    for (const char* needle : {"READY", "LISTENING ", "MIC ", "SPELL ", "LANGUAGE", "ERROR", "0.65", "1000", "en-US"})
        EXPECT_NE(SPEECH_SCRIPT.find(needle), std::string_view::npos) << needle;
    // An empty Windows folder falls back to C:\Windows. The folder is joined with a backslash and
    // the rest of the path keeps forward slashes, so the comparison is exact on both.
    EXPECT_EQ(powershell_path(""), "C:\\Windows\\System32/WindowsPowerShell/v1.0/powershell.exe");
    EXPECT_EQ(powershell_path("D:\\Win"), "D:\\Win\\System32/WindowsPowerShell/v1.0/powershell.exe");
    std::vector<std::string> args = powershell_arguments(script);
    // Stops the test on a wrong count, since the lines below index up to args[3].
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[2], "-Command");
    EXPECT_EQ(args[3], script);  // the whole script is one argument
}

TEST(SpeechCommand, LinuxChildLiesBesideTheGameWithTheSpellNames) {
    SpeechCommand c = speech_program_command("/opt/orvek");
    EXPECT_EQ(c.program, "/opt/orvek/orvek-speech");
    // One argument for each spell, at positions 0 to 11. The order matters, because the child
    // names a spell by its position in this list; 11 is therefore the highest index the poll
    // accepts, and 12 is refused in the session cases above.
    ASSERT_EQ(c.arguments.size(), 12u);
    EXPECT_EQ(c.arguments[0], "Soul Bolt");
    EXPECT_EQ(c.arguments[8], "Chain Lightning");
    EXPECT_EQ(c.arguments[11], "Blood Pact");
    EXPECT_TRUE(c.options.discard_errors);
}

}  // namespace
