/*
 * Turns ORVEK_ environment variables into one HarnessSwitches value, and formats the benchmark's
 * result line. The small readers return nothing for absent or unusable text, so the choice of
 * fallback stays with read_harness_switches, which starts from the struct's defaults. Numbers out
 * of range are capped for some switches and dropped for others. Stage text has its own parser,
 * which returns a default StageSwitch when the text does not fit.
 */
#include "shell/harness_switches.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>
#include "platform/env.h"
#include "platform/text.h"
#include "shell/settings.h"

namespace {

// Present at all, whatever the bytes (ORVEK_BENCH and ORVEK_PARTY_CAST).
bool env_present(const char* name) { return env_exists(name); }

std::optional<float> env_finite_f32(const char* name) {
    auto text = env_text(name);
    if (!text) return std::nullopt;
    auto v = parse_f32(*text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<uint64_t> env_u64(const char* name) {
    auto text = env_text(name);
    return text ? parse_u64(*text) : std::nullopt;
}

}  // namespace

HarnessSwitches read_harness_switches() {
    HarnessSwitches h;
    if (auto test = env_text("ORVEK_TEST")) {
        h.active = true;
        h.test_name = *test;
    }
    if (auto out = env_text("ORVEK_OUT")) h.shot_path = *out;
    h.bench = env_present("ORVEK_BENCH");
    h.full_draw = env_is_set("ORVEK_FULLDRAW");

    // Absent or unparseable text becomes 99 and goes through resolution_scale_of like a number
    // that was given; Auto's number alone clears the override.
    const uint64_t quality = env_u64("ORVEK_RENDER_QUALITY").value_or(99);
    if (quality == RENDER_QUALITY_AUTO) h.scale_override.reset();
    else h.scale_override = resolution_scale_of(quality);
    // A wait that is not a finite number would hold the timed exit forever.
    // A huge one is capped, so that every harness run ends.
    h.wait_time = std::min(env_finite_f32("ORVEK_WAIT").value_or(2.2f), MAX_HARNESS_WAIT);
    if (auto text = env_text("ORVEK_VOICEMODE"))
        if (auto v = parse_u8(*text)) h.voice_mode = std::min<uint8_t>(*v, 3);

    h.update_test = env_is_set("ORVEK_UPDATETEST");
    h.toasts = env_is_set("ORVEK_TOASTS");
    h.mic_open = env_is_set("ORVEK_MICOPEN");
    h.party_panel = env_is_set("ORVEK_PARTY");
    h.show_code = env_is_set("ORVEK_SHOWCODE");
    h.net = env_text("ORVEK_NET");
    if (auto name = env_text("ORVEK_NAME")) h.player_name = *name;
    h.code_out = env_text("ORVEK_CODEOUT");
    h.voice_test = env_is_set("ORVEK_VOICETEST");
    h.voice_tone = env_is_set("ORVEK_VOICETONE");
    h.party_cast = env_present("ORVEK_PARTY_CAST");
    h.near_party = env_is_set("ORVEK_NEAR");
    h.fireworks_debug = env_is_set("ORVEK_DBG");
    if (auto stage = env_text("ORVEK_STAGE")) h.stage = parse_stage_switch(*stage);

    if (auto t = env_finite_f32("ORVEK_PREVIEW_TIME"); t && *t >= 0.0f) h.preview_time = t;
    // The cap is applied in 64 bits before narrowing, so 4294967296 becomes 11 instead of wrapping
    // to 0.
    if (auto mob = env_u64("ORVEK_PREVIEW_MOB")) h.preview_mob = uint32_t(std::min<uint64_t>(*mob, 11));
    // The switch counts from 1 and the field from 0: 1 gives 0, 2 gives 1, 3 or more gives 2. Zero
    // is handled apart because subtracting 1 from it would wrap.
    if (auto spread = env_u64("ORVEK_BOOK_SPREAD"))
        h.book_spread = *spread == 0 ? 0 : uint32_t(std::min<uint64_t>(*spread, 3) - 1);
    // Dropped rather than capped: 5 or more leaves the weapon unset.
    if (auto w = env_u64("ORVEK_WEAPON"); w && *w < 5) h.weapon = uint8_t(*w);
    h.pitch = env_finite_f32("ORVEK_PITCH");
    h.yaw = env_finite_f32("ORVEK_YAW");
    h.god = env_is_set("ORVEK_GOD");
    h.durations = env_text("ORVEK_DURS").value_or("");
    if (auto text = env_text("ORVEK_ZOO")) h.zoo = parse_u32(*text).value_or(0);
    h.spell_debug = env_is_set("ORVEK_SPELLDEBUG");
    h.world_seed = env_u64("ORVEK_SEED");
    return h;
}

StageSwitch parse_stage_switch(std::string_view text) {
    constexpr uint32_t MOST_OFFERS = 3;
    constexpr uint32_t DEEPEST_STAGE = 99;  // a depth
    for (auto [prefix, kind] : {std::pair{std::string_view("run:"), HarnessStage::Run},
                                std::pair{std::string_view("offers:"), HarnessStage::Offers}}) {
        // substr stops at the end of the text, so text shorter than the prefix just compares
        // unequal.
        if (text.substr(0, prefix.size()) != prefix) continue;
        std::optional<uint32_t> v = parse_u32(text.substr(prefix.size()));
        if (!v) return {};
        // "run:0" and "run:100" stage nothing, while "offers:0" is a valid stage with no offers.
        if (kind == HarnessStage::Run && (*v == 0 || *v > DEEPEST_STAGE)) return {};
        if (kind == HarnessStage::Offers && *v > MOST_OFFERS) return {};
        return StageSwitch{kind, *v};
    }
    return {};
}

std::string format_bench_line(int width, int height, float scale, const float* samples, int count) {
    // Sorting a copy leaves the caller's samples in their order.
    std::vector<float> sorted(samples, samples + count);
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (float s : sorted) sum += s;
    // Frames over total time, not a mean of per-frame rates: 240 samples of 0.02 s sum to 4.8 s
    // and give 50.
    double mean_fps = sum > 0 ? double(count) / sum : 0.0;
    // The 95th percentile: index 227 of 240 samples.
    int p95 = std::clamp(count * 95 / 100 - 1, 0, std::max(count - 1, 0));
    size_t p95_index = size_t(p95);
    // With no samples the clamped index is still 0, so the empty check is what prevents a read
    // past the end.
    double p95_ms = sorted.empty() ? 0.0 : double(sorted[p95_index]) * 1000.0;
    char line[128];
    std::snprintf(line, sizeof line, "%dx%d scale=%.2f mean_fps=%.1f p95_ms=%.2f\n", width, height,
                  double(scale), mean_fps, p95_ms);
    return line;
}
