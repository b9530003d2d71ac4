#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include "platform/files.h"
#include "platform/input.h"
#include "render/scene_targets.h"
#include "shell/settings.h"
#include "tests/shell/save_root.h"

namespace {

const char* DEFAULT_FILE =
    "master=0.80\nmusic=0.70\nsfx=0.80\nshake=1\ncamfx=1\nfullscreen=1\nsens=0.30\nfov=0.45\n"
    "song=0\nrender_quality=3\nshader_style=0\nvoice_cast=0\nvoice_chat=0\nvoice_vol=0.80\n"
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
        {"render_quality=7", [](const Settings& s) { return s.render_quality == RENDER_QUALITY_AUTO; }},
        {"render_quality=+2", [](const Settings& s) { return s.render_quality == 2; }},
        {"render_quality=-1", [](const Settings& s) { return s.render_quality == RENDER_QUALITY_AUTO; }},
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
        {"render_quality=3", [](const Settings& s) { return uint64_t(s.render_quality); }, 3},
        {"render_quality=4", [](const Settings& s) { return uint64_t(s.render_quality); }, RENDER_QUALITY_AUTO},
        {"render_quality=1", [](const Settings& s) { return uint64_t(s.render_quality); }, 1},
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
        ASSERT_LT(s.render_quality, RENDER_QUALITY_COUNT);
        ASSERT_LT(s.shader_style, 5u);
        ASSERT_LT(s.song, 24u);
        ASSERT_LE(s.voice_chat, 3);
    }
}

// Voice casting opens the microphone for the speech recogniser, so only a
// plain "1" turns it on: a hand-edited or garbled value leaves it off (and
// the same for the mute switch, whose "on" keeps the microphone shut).
// Read from settings.txt in the save folder, as the game starts.
TEST(Settings, OnlyAOneTurnsVoiceCastingOn) {
    SettingsFolder folder;
    std::filesystem::create_directories(std::filesystem::path(build_settings_path()).parent_path());
    struct Case { const char* value; bool on; };
    const Case cases[] = {
        {"1", true}, {" 1\t", true}, {"1\r", true},  // blanks and a Windows line end are not the value
        {"0", false}, {"yes", false}, {"true", false}, {"", false}, {"2", false}, {"on", false},
        {"01", false}, {"+1", false}, {"1.0", false}, {"-1", false}, {"11", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file_replacing(build_settings_path(), std::string("voice_cast=") + c.value + "\n"));
        EXPECT_EQ(load_settings().voice_cast, c.on) << "voice_cast=" << c.value;
        ASSERT_TRUE(write_file_replacing(build_settings_path(), std::string("mic_muted=") + c.value + "\n"));
        EXPECT_EQ(load_settings().mic_muted, c.on) << "mic_muted=" << c.value;
    }
    // After an "on" line a garbled one for the same key turns it off again (the later line wins).
    ASSERT_TRUE(write_file_replacing(build_settings_path(), "voice_cast=1\nvoice_cast=yes\n"));
    EXPECT_FALSE(load_settings().voice_cast);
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

// Auto, a new player's quality: on a software rasteriser no view draws more
// 3D pixels than the 1280 x 720 window at Balanced (1024 x 576 = 589,824);
// on a GPU, and at every fixed quality, the scale is the same on any display.
TEST(ResolutionScale, AutoFollowsTheRendererAndTheViewAndAFixedQualityDoesNot) {
    constexpr int64_t BUDGET = 1024 * 576;
    struct Case { uint64_t quality; bool software; float w, h; float want; };
    const Case cases[] = {
        {RENDER_QUALITY_AUTO, true, 1280, 720, 0.8f},          // the windowed start: Balanced
        {RENDER_QUALITY_AUTO, true, 1920, 1080, 1024.0f / 1920},  // a fullscreen start: 0.53
        {RENDER_QUALITY_AUTO, true, 2560, 1440, 0.4f},
        {RENDER_QUALITY_AUTO, true, 800, 600, 0.8f},           // a small window: never above Balanced
        {RENDER_QUALITY_AUTO, false, 1920, 1080, 0.8f},        // a GPU: Balanced at any size
        {RENDER_QUALITY_AUTO, false, 3840, 2160, 0.8f},
        {0, true, 1920, 1080, 0.65f},                           // chosen qualities stay as chosen
        {1, true, 1920, 1080, 0.8f},
        {2, true, 1920, 1080, 1.0f},
        {2, false, 1280, 720, 1.0f},
    };
    for (const Case& c : cases) {
        const float got = scene_scale_of(c.quality, c.software, c.w, c.h);
        EXPECT_NEAR(got, c.want, 0.001f) << c.quality << (c.software ? " software " : " GPU ") << c.w << "x" << c.h;
        if (c.quality != RENDER_QUALITY_AUTO || !c.software) continue;
        const TargetSize size = scaled_scene_size(c.w, c.h, got);
        EXPECT_LE(int64_t(size.width) * size.height, BUDGET) << c.w << "x" << c.h;
    }
    const TargetSize full_hd = scaled_scene_size(1920, 1080, auto_resolution_scale(true, 1920, 1080));
    EXPECT_EQ(full_hd.width, 1024);
    EXPECT_EQ(full_hd.height, 576);

    // Other displays; at 1280 x 1024, 2256 x 1504 and 3440 x 1440 the exact
    // square root's sides round up past the budget: the target still fits,
    // and gives up little.
    for (auto [w, h] : {std::pair{1366.0f, 768.0f}, {1680.0f, 1050.0f}, {1280.0f, 1024.0f}, {2256.0f, 1504.0f},
                        {3440.0f, 1440.0f}}) {
        const TargetSize size = scaled_scene_size(w, h, auto_resolution_scale(true, w, h));
        const int64_t pixels = int64_t(size.width) * size.height;
        EXPECT_LE(pixels, BUDGET) << w << "x" << h;
        EXPECT_GT(pixels, BUDGET * 99 / 100) << w << "x" << h;
    }
    // A view not yet known (0 x 0, or not a number) draws at Balanced.
    EXPECT_FLOAT_EQ(auto_resolution_scale(true, 0, 0), 0.8f);
    EXPECT_FLOAT_EQ(auto_resolution_scale(true, std::nanf(""), 720), 0.8f);
}

// Through the save folder: a new player (no settings.txt, or one written
// before any choice) gets Auto; a quality the player chose comes back as
// chosen, and a later save of other settings keeps it.
TEST(ResolutionScale, AChosenQualityIsKeptAndTheDefaultIsAuto) {
    SettingsFolder folder;
    EXPECT_EQ(load_settings().render_quality, RENDER_QUALITY_AUTO);
    ASSERT_TRUE(save_settings(Settings{}));  // e.g. F11 pressed before any choice
    EXPECT_EQ(load_settings().render_quality, RENDER_QUALITY_AUTO);
    EXPECT_NEAR(scene_scale_of(load_settings().render_quality, true, 1920, 1080), 0.533f, 0.001f);

    for (uint64_t chosen : {0, 1, 2}) {
        Settings s = load_settings();
        s.render_quality = chosen;
        ASSERT_TRUE(save_settings(s));
        Settings later = load_settings();
        later.fullscreen = !later.fullscreen;
        ASSERT_TRUE(save_settings(later));
        EXPECT_EQ(load_settings().render_quality, chosen);
        EXPECT_FLOAT_EQ(scene_scale_of(load_settings().render_quality, true, 1920, 1080), RESOLUTION_SCALES[chosen]);
    }
    // A file from before Auto, with the old default 1 written in it: a choice, kept.
    ASSERT_TRUE(write_file_replacing(build_settings_path(), "render_quality=1\n"));
    EXPECT_EQ(load_settings().render_quality, 1u);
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
