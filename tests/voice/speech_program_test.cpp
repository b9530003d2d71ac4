// orvek-speech itself: its protocol, and real recognition of the spell names
// spoken by espeak-ng into 16 kHz WAV files that SDL's disk capture driver
// plays in as the microphone (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILEIN).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/tables.h"
#include "platform/child_process.h"
#include "voice/speech_decoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> spell_names() {
    std::vector<std::string> names;
    for (const SpellRow& row : SPELLS) names.emplace_back(row.name);
    return names;
}

// orvek-speech with its output read line by line, each read bounded in time.
struct Speech {
    ChildProcess child;
    std::string pending;

    explicit Speech(std::vector<std::string> arguments) {
        auto c = start_child_process(SPEECH_PROGRAM, arguments);
        if (c) child = *c;
    }
    ~Speech() {
        kill_child_process(child);
        wait_child_process(child);
    }
    // The next line, or "" when none came within `seconds` or the output ended.
    std::string next_line(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            size_t feed = pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = pending.substr(0, feed);
                pending.erase(0, feed + 1);
                return line;
            }
            if (Clock::now() >= end) return "";
            if (!read_child_output(child, pending, 20) && pending.find('\n') == std::string::npos) return "";
        }
    }
    bool say(const std::string& line) { return write_child_input(child, line + "\n"); }
};

void use_capture_file(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);  // a 32 ms buffer every 4 ms: eight times real time
}

// Runs a program to its end; true when it exited with 0.
bool run(const std::string& program, const std::vector<std::string>& arguments) {
    auto c = start_child_process(program, arguments, ChildOptions{true, false});
    if (!c) return false;
    std::string out;
    auto end = Clock::now() + std::chrono::seconds(30);
    while (read_child_output(*c, out, 100) && Clock::now() < end) {
    }
    if (Clock::now() >= end) kill_child_process(*c);
    return wait_child_process(*c) == 0;
}

struct SpokenFiles {
    fs::path folder;
    SpokenFiles() {
        folder = fs::temp_directory_path() / ("orvek-speech-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~SpokenFiles() { fs::remove_all(folder); }
    // espeak-ng speaks `text`; sox makes it 16 kHz mono 16-bit.
    std::string speak(const std::string& name, const std::string& text) {
        std::string raw = (folder / (name + "-22k.wav")).string(), out = (folder / (name + ".wav")).string();
        if (!run("/usr/bin/espeak-ng", {"-v", "en-us", "-w", raw, text})) return "";
        if (!run("/usr/bin/sox", {raw, "-r", "16000", "-c", "1", "-b", "16", out})) return "";
        return out;
    }
};

TEST(SpeechConfidence, AcousticScorePerFrameDecidesWhatCasts) {
    struct Case {
        int phrase;
        int32_t score;  // the grammar path's acoustic score
        int frames;     // 10 ms frames
        float confidence;
        bool kept;
    };
    const Case cases[] = {
        {0, -4300, 100, 0.65051f, true},   // e^(-43 / 100): just above the line
        {0, -4400, 100, 0.64404f, false},  // e^(-44 / 100): just below
        {3, -1766, 127, 0.87018f, true},   // a spoken "Soul Bolt"
        {5, -8600, 200, 0.65051f, true},   // the same per frame over a longer utterance
        {2, 0, 50, 1.0f, true},            // as good as any path
        {2, 700, 50, 1.0f, true},          // a score above the best is no better than it
        {1, -100, 0, 0.0f, false},         // no frames heard
        {-1, 0, 50, 1.0f, false},          // no phrase of the grammar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " over " << c.frames);
        HeardPhrase heard;
        heard.phrase = c.phrase;
        heard.frames = c.frames;
        heard.confidence = phrase_confidence(c.score, c.frames);
        EXPECT_NEAR(heard.confidence, c.confidence, 1e-5f);
        EXPECT_EQ(phrase_is_kept(heard), c.kept);
    }
}

TEST(SpeechProgram, ProtocolWithoutSpeech) {
    SpokenFiles files;
    std::string silence = files.speak("quiet", " ");
    ASSERT_FALSE(silence.empty()) << "espeak-ng and sox make the test speech";

    {   // No model: LANGUAGE and the program ends.
        std::vector<std::string> args = {"--model", "/nonexistent/model"};
        for (const std::string& n : spell_names()) args.push_back(n);
        Speech s(args);
        EXPECT_EQ(s.next_line(10), "LANGUAGE");
        EXPECT_EQ(s.next_line(5), "");
        EXPECT_EQ(wait_child_process(s.child), 0);
    }
    {   // Sessions open and close; a capture that can't open gives MIC.
        use_capture_file(silence);
        Speech s(spell_names());
        ASSERT_EQ(s.next_line(20), "READY");
        ASSERT_TRUE(s.say("3"));
        EXPECT_EQ(s.next_line(10), "LISTENING 3");
        ASSERT_TRUE(s.say("0"));
        ASSERT_TRUE(s.say("abc"));  // not a number: stays off
        ASSERT_TRUE(s.say("007"));  // leading zeros parse
        EXPECT_EQ(s.next_line(10), "LISTENING 7");
        ASSERT_TRUE(s.say("2147483647"));
        EXPECT_EQ(s.next_line(10), "LISTENING 2147483647");
        ASSERT_TRUE(s.say("2147483648"));  // past the last session: stays off
        ASSERT_TRUE(s.say("-5"));
        close_child_input(s.child);
        EXPECT_EQ(s.next_line(10), "");  // nothing more, and it ends at the end of its input
        EXPECT_EQ(wait_child_process(s.child), 0);
    }
    {   // A microphone that can't be opened: MIC for that session, and the next session tries again.
        use_capture_file((files.folder / "missing.wav").string());
        Speech s(spell_names());
        ASSERT_EQ(s.next_line(20), "READY");
        ASSERT_TRUE(s.say("4"));
        EXPECT_EQ(s.next_line(10), "MIC 4");
        ASSERT_TRUE(s.say("5"));
        EXPECT_EQ(s.next_line(10), "MIC 5");
    }
}

TEST(SpeechProgram, RecognisesSpokenSpellNames) {
    SpokenFiles files;
    std::vector<std::string> names = spell_names();
    int hits = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string wav = files.speak("spell" + std::to_string(i), names[i]);
        ASSERT_FALSE(wav.empty()) << "espeak-ng and sox make the test speech";
        use_capture_file(wav);
        Speech s(names);
        ASSERT_EQ(s.next_line(20), "READY");
        ASSERT_TRUE(s.say("5"));
        ASSERT_EQ(s.next_line(10), "LISTENING 5");
        std::string heard = s.next_line(10);
        bool hit = heard == "SPELL 5 " + std::to_string(i);
        hits += hit;
        std::printf("%-16s -> %s%s\n", names[i].c_str(), heard.empty() ? "nothing" : heard.c_str(), hit ? "" : "  (miss)");
    }
    std::printf("spell names recognised: %d of %zu\n", hits, names.size());
    EXPECT_GE(hits, 10);
}

TEST(SpeechProgram, SpeechThatIsNoSpellNameCastsNothing) {
    SpokenFiles files;
    const char* sentences[] = {"The weather is lovely in the village today", "Please pass me the bread and honey"};
    int n = 0;
    for (const char* text : sentences) {
        std::string wav = files.speak("sentence" + std::to_string(n++), text);
        ASSERT_FALSE(wav.empty());
        use_capture_file(wav);
        Speech s(spell_names());
        ASSERT_EQ(s.next_line(20), "READY");
        ASSERT_TRUE(s.say("1"));
        ASSERT_EQ(s.next_line(10), "LISTENING 1");
        // The sentence and its trailing silence pass in well under 3 s at eight times real time.
        std::string heard = s.next_line(4);
        std::printf("\"%s\" -> %s\n", text, heard.empty() ? "nothing" : heard.c_str());
        EXPECT_EQ(heard, "") << text;
    }
}

}  // namespace
