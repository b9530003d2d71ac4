#include "shell/frame_rules.h"
#include "game/scalar.h"
#include <algorithm>
#include <cmath>

float frame_step(float raw_dt, std::optional<float> fixed) {
    if (fixed) return *fixed;
    if (!(raw_dt >= 0.0f)) return 0.0f;  // a negative or NaN clock step counts as none
    return std::min(raw_dt, MAX_FRAME_STEP);
}

float clock_step(float raw_dt, std::optional<float> fixed) {
    if (fixed) return *fixed;
    return raw_dt >= 0.0f ? raw_dt : 0.0f;  // a negative or NaN clock step counts as none
}

uint64_t depth_music_track(uint32_t depth, bool outdoor) {
    uint32_t b = depth_band(depth);
    bool odd_set = (depth / 12) % 2 == 1;
    if (outdoor) {
        static const uint64_t odd[4] = {6, 7, 2, 3}, even[4] = {9, 10, 11, 12};
        return odd_set ? odd[b % 4] : even[b % 4];
    }
    static const uint64_t odd[3] = {1, 2, 3}, even[3] = {13, 14, 15};
    return odd_set ? odd[b % 3] : even[b % 3];
}

bool switch_screen(ScreenState& screen, const ScreenState& next) {
    bool change = next.id != screen.id;
    if (!change) {
        switch (screen_row(next.id).sub_pages) {
            case SubPageRule::Offers: change = next.offers != screen.offers; break;
            case SubPageRule::SubPage: change = next.sub != screen.sub; break;
            case SubPageRule::None: break;
        }
    }
    if (change) screen = next;
    return change;
}

void push_toast(std::vector<Toast>& toasts, std::string text, float seconds, ToastKind kind, bool party) {
    toasts.push_back(Toast{std::move(text), seconds, seconds, kind, party});
}

void drop_party_toasts(std::vector<Toast>& toasts) {
    std::erase_if(toasts, [](const Toast& t) { return t.party; });
}

void expire_toasts(std::vector<Toast>& toasts) {
    toasts.erase(std::remove_if(toasts.begin(), toasts.end(), [](const Toast& t) { return t.time_left <= 0; }),
                 toasts.end());
    if (toasts.size() > MAX_TOASTS_SHOWN) toasts.resize(MAX_TOASTS_SHOWN);
}

void collect_sound_events(std::vector<SoundEvent>& queue, std::vector<std::pair<uint8_t, float>>& scratch) {
    scratch.clear();
    for (const SoundEvent& e : queue) {
        auto it = std::find_if(scratch.begin(), scratch.end(), [&](const auto& p) { return p.first == e.id; });
        if (it == scratch.end()) scratch.emplace_back(e.id, e.volume);
        else if (e.volume > it->second || std::isnan(it->second)) it->second = e.volume;
    }
    queue.clear();
}
