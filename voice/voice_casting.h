// Voice casting: the player casts a spell by saying its name. A speech child
// process recognises the twelve spell names (Windows: PowerShell with the
// System.Speech recogniser; Linux: orvek-speech beside the game, pocketsphinx)
// and speaks a line protocol on its standard input and output:
//
//   in:  one decimal session number a line; 1..2147483647 opens listening
//        session n, "0" stops listening
//   out: "READY" (once), "LISTENING n", "MIC n" (no microphone for session n),
//        "SPELL n i" (spell i heard in session n), "LANGUAGE" (no English
//        recogniser; the child ends), "ERROR" (the child failed and ends)
//
// A driver thread starts the child and forwards session numbers to it; a
// reader thread forwards its lines. The game loop polls once a frame and never
// waits on the child.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "voice/casting_channel.h"

constexpr uint8_t NO_SPELL = 255;
// Sessions run 1..LAST_SESSION, then start again at 1; 0 is never a session.
constexpr uint32_t LAST_SESSION = 2147483647u;

// The status texts shown to the player.
inline constexpr std::string_view STARTING_TEXT = "Starting voice casting\u2026";
inline constexpr std::string_view LISTENING_TEXT = "Listening\u2026 say a spell name";
inline constexpr std::string_view RELEASE_TEXT = "Release to cast again";

// The texts that name the system's recogniser.
struct SpeechTexts {
    std::string_view unavailable;  // "ERROR": the recogniser can't run
    std::string_view language;     // "LANGUAGE": no English recogniser
    std::string_view microphone;   // "MIC": the default microphone can't be opened
};
inline constexpr SpeechTexts WINDOWS_SPEECH_TEXTS{
    "Windows speech recognition is unavailable.",
    "Install an English speech recognition pack in Windows.",
    "Check your default microphone and Windows mic access.",
};
inline constexpr SpeechTexts LINUX_SPEECH_TEXTS{
    "Speech recognition is unavailable.",
    "Install the English speech model (pocketsphinx-en-us).",
    "Check your default microphone.",
};
#ifdef _WIN32
inline constexpr const SpeechTexts& SPEECH_TEXTS = WINDOWS_SPEECH_TEXTS;
#else
inline constexpr const SpeechTexts& SPEECH_TEXTS = LINUX_SPEECH_TEXTS;
#endif

// The game loop's handle on the speech child. Dropping it closes the session
// channel, and the driver thread then ends the child.
struct VoiceCastingState {
    std::string_view status;    // empty: no status; one of the texts above
    uint32_t session = 0;       // the latest listening session; 0 before the first
    bool listening = false;     // a listening session is open
    bool cast_done = false;     // push-to-cast: this session has cast its spell
    bool ready = false;         // the child reported "READY"
    ChannelEnd<uint32_t> sessions{};  // session numbers to the driver thread; 0 stops listening
    ChannelEnd<std::string> lines{};  // lines from the driver and reader threads
};

// How to start the speech child: a program and its argument vector.
struct SpeechCommand {
    std::string program;  // empty: no child can be found
    std::vector<std::string> arguments;
    ChildOptions options;
};

// This system's child: PowerShell with the speech script on Windows,
// orvek-speech beside the game's executable with the spell names elsewhere.
SpeechCommand speech_child_command();
// The orvek-speech command for a game whose executable lies in `folder`.
SpeechCommand speech_program_command(const std::string& folder);

// Starts the driver thread with this system's child.
VoiceCastingState start_voice_casting();
// The same with another child (tests start a scripted one).
VoiceCastingState start_voice_casting_with(SpeechCommand command);

// Once a frame: opens or closes listening as the flags ask, takes the child's
// waiting lines and returns the spell 0..11 to cast this frame, or NO_SPELL.
// can_listen: listening is allowed now; key_pressed: the push-to-cast key went
// down this frame; continuous: the spell book is open (every heard spell casts).
uint8_t poll_voice_casting(VoiceCastingState& state, bool can_listen, bool key_pressed, bool continuous);

// The threads' bodies.
void speech_recognizer_thread(CastingChannelHandle<uint32_t> sessions, CastingChannelHandle<std::string> lines,
                              SpeechCommand command);
void speech_output_reader(ChildProcess output, CastingChannelHandle<std::string> lines);
