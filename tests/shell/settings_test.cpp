#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include "platform/files.h"
#include "platform/input.h"
#include "shell/settings.h"
#include "tests/shell/save_root.h"

namespace {

const char* DEFAULT_FILE =
    "master=0.80\nmusic=0.70\nsfx=0.80\nshake=1\ncamfx=1\nfullscreen=1\nsens=0.30\nfov=0.45\n"
    "song=0\nrender_quality=1\nshader_style=0\nvoice_cast=0\nvoice_chat=0\nvoice_vol=0.80\n"
    "mic_sens=0.50\nmic_muted=0\n"
    "up=W\ndown=S\nleft=A\nright=D\nattack=MouseLeft\nbolt=MouseRight\nroll=LeftControl\n"
    "flask=Q\ninteract=E\nmap=Tab\nsprint=LeftShift\njump=Space\ncrouch=C\nguard=V\n"
    "voice_bind=T\nincant_bind=Y\ndiscord_presence=1\n";

KeyBinding key(uint16_t code) { return KeyBinding{CONTROL_KEY, 0, code}; }
KeyBinding mouse(uint8_t button) { return KeyBinding{CONTROL_MOUSE, button, 0}; }

// An empty save folder for one test.
struct SettingsFolder {
    std::filesystem::path root = fresh_test_save_root();
    ~SettingsFolder() { std::filesystem::remove_all(root); }
};

}  // namespace

TEST(Settings, DefaultFileHasEveryLineInOrderAndReadsBack) {
    Settings defaults;
    EXPECT_EQ(format_settings(defaults), DEFAULT_FILE);
    EXPECT_EQ(parse_settings(DEFAULT_FILE), defaults);
}

TEST(Settings, EmptyOrUnknownFilesGiveTheDefaults) {
    for (const char* text : {"", "\n\n", "colour=blue\nMASTER=0.1\nno equals here\n", "=\n=5\n"})
        EXPECT_EQ(parse_settings(text), Settings{}) << text;
}

TEST(Settings, ChangedValuesRoundTripThroughTheFile) {
    Settings s;
    s.master = 0.25f;
    s.music = 0.0f;
    s.sfx = 1.0f;
    s.fov = 0.9f;
    s.shake = false;
    s.fullscreen = false;
    s.voice_cast = true;
    s.mic_muted = true;
    s.discord_presence = false;
    s.voice_chat = VOICE_TOGGLE;
    s.render_quality = 2;
    s.shader_style = 4;
    s.song = 23;
    s.bindings[ACTION_ATTACK] = mouse(MOUSE_MIDDLE);
    s.bindings[ACTION_JUMP] = key(KEY_KP_ENTER);
    s.bindings[ACTION_MAP] = key(KEY_GRAVE_ACCENT);
    EXPECT_EQ(parse_settings(format_settings(s)), s);
}

TEST(Settings, LevelsParseClampAndFallBack) {
    struct Case { const char* value; float want; };
    const Case cases[] = {
        {"1.7", 1.0f}, {"-3", 0.0f}, {"word", 0.8f}, {"  0.25\t", 0.25f}, {"", 0.8f},
        {"nan", 0.8f}, {"inf", 0.8f}, {"-inf", 0.8f}, {"1e300", 1.0f}, {"-1e300", 0.0f},
        {"99999999999999999999999999999999999999999999", 1.0f}, {"0.5.5", 0.8f},
    };
    for (const Case& c : cases) {
        Settings s = parse_settings(std::string("master=") + c.value + "\n");
        EXPECT_FLOAT_EQ(s.master, c.want) << c.value;
    }
}

TEST(Settings, SwitchesAndIndices) {
    struct Case { const char* line; bool (*check)(const Settings&); };
    const Case cases[] = {
        {"fullscreen=", [](const Settings& s) { return s.fullscreen; }},
        {"fullscreen=false", [](const Settings& s) { return s.fullscreen; }},
        {"fullscreen=0", [](const Settings& s) { return !s.fullscreen; }},
        {"mic_muted=true", [](const Settings& s) { return !s.mic_muted; }},
        {"mic_muted=1", [](const Settings& s) { return s.mic_muted; }},
        {"discord_presence=0", [](const Settings& s) { return !s.discord_presence; }},
        {"discord_presence=no", [](const Settings& s) { return s.discord_presence; }},
        {"render_quality=7", [](const Settings& s) { return s.render_quality == 1; }},
        {"render_quality=+2", [](const Settings& s) { return s.render_quality == 2; }},
        {"render_quality=-1", [](const Settings& s) { return s.render_quality == 1; }},
        {"render_quality=0", [](const Settings& s) { return s.render_quality == 0; }},
        {"shader_style=5", [](const Settings& s) { return s.shader_style == 0; }},
        {"shader_style=4", [](const Settings& s) { return s.shader_style == 4; }},
        {"song=24", [](const Settings& s) { return s.song == 0; }},
        {"song=23", [](const Settings& s) { return s.song == 23; }},
        {"song=99999999999999999999999", [](const Settings& s) { return s.song == 0; }},
        {"voice_chat=9", [](const Settings& s) { return s.voice_chat == 3; }},
        {"voice_chat=300", [](const Settings& s) { return s.voice_chat == 0; }},
        {"voice_chat=", [](const Settings& s) { return s.voice_chat == 0; }},
        {"voice_chat=2", [](const Settings& s) { return s.voice_chat == 2; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.check(parse_settings(c.line))) << c.line;
}

// Each index keeps its last valid value and refuses the next one: a bound
// one too large lets an out-of-range index through to the renderer, the
// music or the colour look.
TEST(Settings, IndicesKeepTheirLastValueAndRefuseTheNext) {
    struct Case { const char* line; uint64_t (*read)(const Settings&); uint64_t want; };
    const Case cases[] = {
        {"render_quality=2", [](const Settings& s) { return uint64_t(s.render_quality); }, 2},
        {"render_quality=3", [](const Settings& s) { return uint64_t(s.render_quality); }, 1},
        {"render_quality=4", [](const Settings& s) { return uint64_t(s.render_quality); }, 1},
        {"shader_style=4", [](const Settings& s) { return uint64_t(s.shader_style); }, 4},
        {"shader_style=5", [](const Settings& s) { return uint64_t(s.shader_style); }, 0},
        {"song=23", [](const Settings& s) { return uint64_t(s.song); }, 23},
        {"song=24", [](const Settings& s) { return uint64_t(s.song); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(parse_settings(c.line)), c.want) << c.line;
}

TEST(Settings, BindingsFromTheFile) {
    Settings s = parse_settings("attack=MouseMiddle\nroll=space\njump=F11\nmap=KpEnter\n");
    EXPECT_EQ(s.bindings[ACTION_ATTACK], mouse(MOUSE_MIDDLE));
    EXPECT_EQ(s.bindings[ACTION_ROLL], key(KEY_LEFT_CONTROL));  // "space" is not a key name
    EXPECT_EQ(s.bindings[ACTION_JUMP], key(KEY_SPACE));         // F11 cannot be bound
    EXPECT_EQ(s.bindings[ACTION_MAP], key(KEY_KP_ENTER));

    // An old file with the roll on Space and no jump line moves the roll off Space.
    EXPECT_EQ(parse_settings("roll=Space\n").bindings[ACTION_ROLL], key(KEY_LEFT_CONTROL));
    EXPECT_EQ(parse_settings("roll=Space\njump=nonsense\n").bindings[ACTION_ROLL], key(KEY_SPACE));

    // The later line for a key wins.
    EXPECT_EQ(parse_settings("up=I\nup=K\n").bindings[ACTION_UP], key(KEY_K));
    EXPECT_FLOAT_EQ(parse_settings("sfx=0.1\nsfx=0.2\n").sfx, 0.2f);
}

TEST(Settings, LineEndsAndBadBytesNeverBreakReading) {
    Settings crlf = parse_settings("master=0.10\r\nup=I\r\nshake=0\r\n");
    EXPECT_FLOAT_EQ(crlf.master, 0.1f);
    EXPECT_EQ(crlf.bindings[ACTION_UP], key(KEY_I));
    EXPECT_FALSE(crlf.shake);

    // Not UTF-8: the whole file is ignored.
    EXPECT_EQ(parse_settings("master=0.10\nup=\xFF\xFE\n"), Settings{});
    // NUL bytes and control characters are just bad values.
    std::string with_nul("master=0.3\0x\nsfx=0.4\n", 22);
    Settings nul = parse_settings(with_nul);
    EXPECT_FLOAT_EQ(nul.master, 0.8f);
    EXPECT_FLOAT_EQ(nul.sfx, 0.4f);
}

TEST(Settings, RandomGarbageKeepsTheInvariant) {
    std::mt19937 rng(1234);
    const char* keys[] = {"master", "music", "sfx", "voice_vol", "mic_sens", "sens", "fov", "song",
                          "render_quality", "shader_style", "voice_chat", "up", "roll", "jump"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int lines = int(rng() % 40);
        for (int i = 0; i < lines; ++i) {
            if (rng() % 3 == 0) text += keys[rng() % std::size(keys)];
            int junk = int(rng() % 12);
            for (int k = 0; k < junk; ++k) text += char(rng() % 256);
            if (rng() % 2) text += '=';
            junk = int(rng() % 12);
            for (int k = 0; k < junk; ++k) text += char(rng() % 256);
            text += (rng() % 4 == 0) ? "\r\n" : "\n";
        }
        Settings s = parse_settings(text);
        for (float v : {s.master, s.music, s.sfx, s.voice_vol, s.mic_sens, s.sens, s.fov}) {
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        }
        ASSERT_LT(s.render_quality, 3u);
        ASSERT_LT(s.shader_style, 5u);
        ASSERT_LT(s.song, 24u);
        ASSERT_LE(s.voice_chat, 3);
    }
}

TEST(Settings, SaveAndLoadThroughTheSaveFolder) {
    SettingsFolder folder;
    EXPECT_EQ(load_settings(), Settings{});  // missing file: defaults
    Settings s;
    s.sens = 0.7f;
    s.bindings[ACTION_FLASK] = key(KEY_F);
    ASSERT_TRUE(save_settings(s));  // creates the folder chain
    EXPECT_EQ(load_settings(), s);
    EXPECT_EQ(read_file(build_settings_path()), format_settings(s));
}

TEST(Settings, UnwritableFolderIsReportedNotFatal) {
    SettingsFolder folder;
    // A file where the folder should be: nothing can be created under it.
    std::filesystem::create_directories(folder.root);
    ASSERT_TRUE(write_file_replacing((folder.root / "OrvekVorne").string(), "in the way"));
    EXPECT_FALSE(save_settings(Settings{}));
    EXPECT_EQ(load_settings(), Settings{});
}

TEST(Bindings, ConfigNamesAndLabels) {
    struct Case { KeyBinding binding; const char* name; const char* label; };
    const Case cases[] = {
        {key(KEY_KP_ENTER), "KpEnter", "Num Enter"},
        {key(KEY_5), "Key5", "5"},
        {key(KEY_LEFT_CONTROL), "LeftControl", "L Ctrl"},
        {mouse(MOUSE_MIDDLE), "MouseMiddle", "Middle click"},
        {mouse(MOUSE_LEFT), "MouseLeft", "Left click"},
        {mouse(7), "MouseMiddle", "Middle click"},
        {key(KEY_BACKSLASH), "Backslash", "\\"},
        {key(KEY_GRAVE_ACCENT), "GraveAccent", "`"},
        {key(KEY_PAGE_DOWN), "PageDown", "Page Down"},
        {key(KEY_KP_DECIMAL), "KpDecimal", "Num Decimal"},
        {key(KEY_F12), "F12", "F12"},
        {key(KEY_F11), "Space", "Space"},  // no row: written and shown as Space
        {key(0x1234), "Space", "Space"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binding_to_config_name(c.binding), c.name);
        EXPECT_EQ(binding_to_label(c.binding), c.label);
    }
}

TEST(Bindings, EveryKeyNameReadsBackToItsCode) {
    for (const KeyName& k : KEY_NAMES) {
        Settings s = parse_settings(std::string("crouch=") + k.name + "\n");
        EXPECT_EQ(s.bindings[ACTION_CROUCH], key(k.code)) << k.name;
        EXPECT_EQ(binding_to_config_name(key(k.code)), k.name);
    }
}

TEST(Bindings, AssigningSwapsWithTheFirstClash) {
    auto b = DEFAULT_BINDINGS;
    KeyBinding old = find_binding_conflict(b, ACTION_UP, key(KEY_E));
    EXPECT_EQ(old, key(KEY_W));
    EXPECT_EQ(b[ACTION_UP], key(KEY_E));
    EXPECT_EQ(b[ACTION_INTERACT], key(KEY_W));

    b = DEFAULT_BINDINGS;
    find_binding_conflict(b, ACTION_BOLT, mouse(MOUSE_LEFT));
    EXPECT_EQ(b[ACTION_BOLT], mouse(MOUSE_LEFT));
    EXPECT_EQ(b[ACTION_ATTACK], mouse(MOUSE_RIGHT));

    b = DEFAULT_BINDINGS;
    find_binding_conflict(b, ACTION_JUMP, key(KEY_SPACE));  // its own control
    EXPECT_EQ(b, DEFAULT_BINDINGS);

    // Duplicates from a hand-edited file: only the first clash swaps.
    b = DEFAULT_BINDINGS;
    b[ACTION_FLASK] = key(KEY_Z);
    b[ACTION_MAP] = key(KEY_Z);
    find_binding_conflict(b, ACTION_UP, key(KEY_Z));
    EXPECT_EQ(b[ACTION_UP], key(KEY_Z));
    EXPECT_EQ(b[ACTION_FLASK], key(KEY_W));
    EXPECT_EQ(b[ACTION_MAP], key(KEY_Z));

    // A mouse binding never clashes with a key whose code happens to match.
    b = DEFAULT_BINDINGS;
    find_binding_conflict(b, ACTION_UP, KeyBinding{CONTROL_MOUSE, 0, KEY_E});
    EXPECT_EQ(b[ACTION_INTERACT], key(KEY_E));
    EXPECT_EQ(b[ACTION_ATTACK], key(KEY_W));
}

TEST(Bindings, HeldStateFollowsTheInput) {
    ScriptedInput input;
    input.next_frame(0.016f);
    input.key(KEY_W);
    input.click(MOUSE_RIGHT);
    EXPECT_TRUE(is_binding_down(DEFAULT_BINDINGS[ACTION_UP]));
    EXPECT_TRUE(is_binding_down(DEFAULT_BINDINGS[ACTION_BOLT]));
    EXPECT_FALSE(is_binding_down(DEFAULT_BINDINGS[ACTION_ATTACK]));
    EXPECT_FALSE(is_binding_down(DEFAULT_BINDINGS[ACTION_DOWN]));
}

TEST(Settings, VoiceChatModeCycle) {
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(0)), 3);
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(3)), 1);
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(1)), 2);
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(2)), 0);
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(4)), 0);
    EXPECT_EQ(next_voice_chat_mode(VoiceChatMode(255)), 0);
}
