// Effect playback against a recording output: the loader's loads, the
// volume rule of play_sfx, and the release of the loaded sounds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <thread>
#include "audio/audio.h"
#include "audio/wav.h"
#include "recording_output.h"

namespace {

// Music here is three bytes a track, made at once.
std::vector<uint8_t> tiny_track(int track) { return {uint8_t(track)}; }

// Steps the loader until it reports completion, so the returned state holds all its sounds. Those
// sounds call release on the output when their last holder goes, so the output must outlive the
// state; callers declare it first for that reason.
AudioState loaded_state(RecordingOutput& out, float master, float music, float sfx) {
    SoundLoader loader = start_sound_loader(0.0, master, music, sfx, &out, tiny_track);
    AudioState audio;
    while (!step_sound_loader(loader, audio)) std::this_thread::yield();
    return audio;
}

}  // namespace

TEST(SoundLoader, LoadsTheTwentyThreeEffectsAsStereoWavInIdOrder) {
    RecordingOutput out;
    AudioState audio = loaded_state(out, 0.3f, 0.4f, 0.5f);
    EXPECT_EQ(audio.master, 0.3f);
    EXPECT_EQ(audio.music, 0.4f);
    EXPECT_EQ(audio.sfx, 0.5f);
    std::vector<RecordedCall> loads = out.of_kind(RecordedCall::LOAD);
    ASSERT_EQ(loads.size(), 23u + 10u);  // the effects first, then the music
    ASSERT_EQ(audio.effects.size(), 23u);
    for (uint32_t id = 0; id < 23; ++id) {
        EXPECT_EQ(audio.effects[id].id, id);
        ASSERT_TRUE(audio.effects[id].sound);
        EXPECT_EQ(audio.effects[id].sound->id(), loads[id].sound);
        MonoBuffer samples = synth_effect(id);
        // The mono effect is passed as both channels, so left and right are identical in the
        // expected bytes.
        EXPECT_EQ(loads[id].bytes, encode_wav(samples, samples)) << "effect " << id;
    }
    for (const RecordedCall& p : out.of_kind(RecordedCall::PLAY)) EXPECT_TRUE(p.looped);  // music only
}

TEST(SoundLoader, DroppingTheRecordReleasesEverySound) {
    RecordingOutput out;
    {
        AudioState audio = loaded_state(out, 1, 1, 1);
        std::vector<LoadedSound> copy = audio.effects;  // a second holder keeps the effects loaded
        // Assigning an empty record drops the last holder of the music, giving ten releases at
        // once. The effects stay loaded through the copy and are released only when it leaves this
        // scope.
        audio = AudioState{};
        EXPECT_EQ(out.of_kind(RecordedCall::RELEASE).size(), 10u);  // the music went
    }
    std::vector<RecordedCall> loads = out.of_kind(RecordedCall::LOAD);
    std::vector<RecordedCall> releases = out.of_kind(RecordedCall::RELEASE);
    ASSERT_EQ(releases.size(), loads.size());
    std::vector<SoundId> loaded, released;
    for (auto& c : loads) loaded.push_back(c.sound);
    for (auto& c : releases) released.push_back(c.sound);
    // The recorder hands out rising ids, so the loaded list is already in order and only the
    // releases need sorting. Equality then proves that each sound was released exactly once.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, loaded);
}

TEST(PlaySfx, VolumeRule) {
    struct Case {
        const char* what;
        bool muted;
        float master, sfx, x;
        float played;  // 0: nothing plays
    };
    // The expected volume is x * master * sfx * 1.2, capped at 1. For x = 0.0066 with both levels
    // at 0.5 that is 0.00198, which plays; x = 0.0033 gives 0.00099, which counts as silence. A
    // request of 5 gives 1.5 and is cut to 1.
    const Case cases[] = {
        {"full levels: 1.2 clamped to 1", false, 1, 1, 1, 1.0f},
        {"just above the silence line", false, 0.5f, 0.5f, 0.0066f, 0.00198f},
        {"just below the silence line", false, 0.5f, 0.5f, 0.0033f, 0},
        {"muted, whatever the levels", true, 1, 1, 1, 0},
        {"muted, loud request", true, 1, 1, 100, 0},
        {"ordinary", false, 0.8f, 0.7f, 0.5f, 0.5f * 0.8f * 0.7f * 1.2f},
        {"master 0", false, 0, 1, 1, 0},
        {"sfx 0", false, 1, 0, 1, 0},
        {"just under full after the gain", false, 1, 0.8f, 1, 0.96f},
        {"a loud request clamps", false, 0.5f, 0.5f, 5, 1.0f},
        {"negative request", false, 1, 1, -1, 0},
        {"not a number", false, 1, 1, NAN, 0},
    };
    for (const Case& c : cases) {
        RecordingOutput out;
        AudioState audio = loaded_state(out, c.master, 0.5f, c.sfx);
        audio.muted = c.muted;
        // Loading has already recorded the looped music plays, so they are cleared to leave only
        // what play_sfx adds.
        out.calls.clear();
        play_sfx(audio, SFX_HIT, c.x);
        std::vector<RecordedCall> plays = out.of_kind(RecordedCall::PLAY);
        if (c.played == 0) {
            EXPECT_TRUE(plays.empty()) << c.what;
            // effect_volume has to agree with play_sfx: where nothing is played it returns exactly
            // 0, also for a negative or NaN request and while muted.
            EXPECT_EQ(effect_volume(audio, c.x), 0.0f) << c.what;
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << c.what;
        EXPECT_NEAR(plays[0].volume, c.played, 1e-6f) << c.what;
        EXPECT_FALSE(plays[0].looped) << c.what;
        EXPECT_EQ(plays[0].sound, audio.effects[SFX_HIT].sound->id()) << c.what;
    }
}

TEST(PlaySfx, FirstEffectWithTheIdAndNothingForAnUnknownId) {
    RecordingOutput out;
    AudioState audio = loaded_state(out, 1, 1, 1);
    // A second entry with id 2 after the first: the first one plays.
    audio.effects.push_back(LoadedSound{SFX_HIT, audio.effects[SFX_SWING].sound});
    out.calls.clear();
    play_sfx(audio, SFX_HIT, 0.5f);
    play_sfx(audio, SFX_HIT, 0.5f);  // two calls, two overlapping instances
    // The loaded ids run from 0 to 22, so 23 is the first unknown one; neither call may add a
    // play.
    play_sfx(audio, 23, 1.0f);
    play_sfx(audio, 200, 1.0f);
    std::vector<RecordedCall> plays = out.of_kind(RecordedCall::PLAY);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].sound, audio.effects[SFX_HIT].sound->id());
    EXPECT_EQ(plays[1].sound, audio.effects[SFX_HIT].sound->id());

    AudioState empty;  // nothing loaded: nothing plays, nothing breaks
    // Both levels are raised to 1 so that a zero level cannot be the reason for the silence; the
    // empty effect list has to be.
    empty.master = empty.sfx = 1;
    play_sfx(empty, SFX_SWING, 1.0f);
    // The calls were not cleared since the check above, so the count stays at the same two plays.
    EXPECT_EQ(out.of_kind(RecordedCall::PLAY).size(), 2u);
}
