// A sound output that plays nothing and records every call, in order.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/sound_output.h"

// Gives the playback tests an output whose loads, plays, volume changes and releases are appended
// to one list, so that order, ids, volumes and bytes can be checked afterwards. Loading hands out
// the ids that the later calls refer to.
struct RecordedCall {
    enum Kind { LOAD, PLAY, SET_VOLUME, RELEASE } kind;
    SoundId sound = 0;
    float volume = 0;
    bool looped = false;
    std::vector<uint8_t> bytes;  // LOAD only
};

class RecordingOutput final : public SoundOutput {
public:
    std::vector<RecordedCall> calls;

    SoundId load(const uint8_t* bytes, size_t size) override {
        // Ids start at 100, clear of 0 and of the effect ids 0 to 22, so a mix-up of the two kinds
        // shows in a comparison.
        SoundId id = next_++;
        // The bytes are copied, so the record stays valid after the caller frees its buffer.
        calls.push_back({RecordedCall::LOAD, id, 0, false, std::vector<uint8_t>(bytes, bytes + size)});
        return id;
    }
    void play(SoundId sound, float volume, bool looped) override {
        calls.push_back({RecordedCall::PLAY, sound, volume, looped, {}});
    }
    bool set_volume(SoundId sound, float volume) override {
        calls.push_back({RecordedCall::SET_VOLUME, sound, volume, false, {}});
        return true;
    }
    void release(SoundId sound) override { calls.push_back({RecordedCall::RELEASE, sound, 0, false, {}}); }
    bool audible() const override { return heard; }
    bool heard = true;  // false: an output nobody hears (no device)

    // Returns copies in call order, which remain usable after calls is cleared.
    std::vector<RecordedCall> of_kind(RecordedCall::Kind k) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }

private:
    SoundId next_ = 100;
};
