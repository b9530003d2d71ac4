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

Toast& push_toast(std::vector<Toast>& toasts, std::string text, float seconds, ToastKind kind, bool party) {
    for (Toast& listed : toasts) {
        if (listed.kind != kind || listed.text != text) continue;
        // Its time starts again from now, its whole time as much longer, so
        // that it stays as far slid in as it was.
        if (seconds > listed.time_left) {
            listed.duration += seconds - listed.time_left;
            listed.time_left = seconds;
        }
        listed.party = listed.party && party;
        return listed;
    }
    Toast toast;
    toast.text = std::move(text);
    toast.time_left = toast.duration = seconds;
    toast.kind = kind;
    toast.party = party;
    return toasts.emplace_back(std::move(toast));
}

void drop_party_toasts(std::vector<Toast>& toasts) {
    std::erase_if(toasts, [](const Toast& t) { return t.party; });
}

void expire_toasts(std::vector<Toast>& toasts) {
    toasts.erase(std::remove_if(toasts.begin(), toasts.end(), [](const Toast& t) { return t.time_left <= 0; }),
                 toasts.end());
    if (toasts.size() > MAX_TOASTS_SHOWN) toasts.resize(MAX_TOASTS_SHOWN);
}

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where `text`'s character starting at or after `at` begins (its size when none does).
size_t next_character(std::string_view text, size_t at) {
    while (at < text.size() && is_utf8_continuation(text[at])) ++at;
    return at;
}

// `text` cut short to end in "…" within `width`: its last characters
// dropped one by one until it fits, or fewer than 6 bytes are left.
std::string cut_with_ellipsis(std::string text, float width, const MeasureText& measure) {
    for (;;) {
        while (!text.empty()) {  // the last character, up to its first byte
            const char dropped = text.back();
            text.pop_back();
            if (!is_utf8_continuation(dropped)) break;
        }
        std::string shown = text + std::string(ELLIPSIS);
        if (text.size() < 6 || measure(shown) <= width) return shown;
    }
}

// Where a word wider than a line breaks: after the last path separator of
// its longest start that fits, or else at the end of that start; at least
// one character.
size_t word_break(std::string_view word, float width, const MeasureText& measure) {
    size_t fit = 0;
    for (size_t end = next_character(word, 1); end <= word.size(); end = next_character(word, end + 1)) {
        if (measure(word.substr(0, end)) > width) break;
        fit = end;
        if (end == word.size()) break;
    }
    if (fit == 0) return next_character(word, 1);
    const size_t separator = word.substr(0, fit).find_last_of("/\\");
    return separator != std::string_view::npos && separator + 1 < fit ? separator + 1 : fit;
}

// The words of `text` (split at spaces) in lines at most `width` wide.
std::vector<std::string> wrap_words(std::string_view text, float width, const MeasureText& measure) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (!line.empty()) {
            const std::string longer = line + ' ' + std::string(word);
            if (measure(longer) <= width) {
                line = longer;
                continue;
            }
            lines.push_back(std::move(line));
        }
        while (word.size() > 1 && measure(word) > width) {
            const size_t cut = word_break(word, width, measure);
            if (cut >= word.size()) break;
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        line = std::string(word);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::vector<std::string> lay_out_toast_text(std::string_view text, size_t folder_at, size_t folder_size,
                                            float width, const MeasureText& measure, bool* cut) {
    bool cut_here = false;
    if (!cut) cut = &cut_here;
    *cut = false;
    const bool names_folder = folder_size > 0 && folder_at <= text.size() && folder_size <= text.size() - folder_at;
    if (!names_folder) {
        if (text.size() < 9 || measure(text) <= width) return {std::string(text)};
        *cut = true;
        return {cut_with_ellipsis(std::string(text), width, measure)};
    }
    std::vector<std::string> lines = wrap_words(text, width, measure);
    // The folder's start, of which `keep` bytes stay, and its last part.
    const std::string_view folder = text.substr(folder_at, folder_size);
    const size_t last_part = folder.find_last_of("/\\");
    const bool shortens = last_part != std::string_view::npos && last_part > 0;
    const auto shortened = [&](size_t keep) {
        return std::string(text.substr(0, folder_at)) + std::string(folder.substr(0, keep)) + std::string(ELLIPSIS) +
               std::string(text.substr(folder_at + last_part));
    };
    for (size_t most = TOAST_FOLDER_LINES; most <= TOAST_MOST_LINES; ++most) {
        if (lines.size() <= most) return lines;
        if (!shortens) continue;
        for (size_t keep = last_part; keep-- > 0;) {
            if (is_utf8_continuation(folder[keep])) continue;
            std::vector<std::string> fewer = wrap_words(shortened(keep), width, measure);
            if (fewer.size() <= most) return fewer;
        }
    }
    // Too long even so: the shortest folder, cut after the last line there is room for.
    *cut = true;
    if (shortens) lines = wrap_words(shortened(0), width, measure);
    lines.resize(TOAST_MOST_LINES);
    std::string& last = lines.back();
    last = measure(last + std::string(ELLIPSIS)) <= width ? last + std::string(ELLIPSIS)
                                                          : cut_with_ellipsis(last, width, measure);
    return lines;
}

namespace {

constexpr float SLACK = 0.5f;  // half a pixel for the sums' rounding

// Whether `b` keeps `gap` above or below the rows y0..y1.
bool clear_of_rows(const UiBox& b, float y0, float y1, float gap) {
    return b.y + b.h + gap <= y0 + SLACK || b.y >= y1 + gap - SLACK;
}

// The widest a panel standing on one side of the room may be over the rows
// y..y + h, its shadow and the gap clear of every box; below 0 when a box
// stands on that side itself.
float free_width(const ToastRoom& room, bool right_side, float y, float h, std::span<const UiBox> boxes,
                 float widest) {
    const float y1 = y + h + room.shadow_y;
    for (const UiBox& b : boxes) {
        if (clear_of_rows(b, y, y1, room.gap)) continue;
        if (!right_side) {
            if (b.x + b.w + room.gap <= room.left + SLACK) continue;  // wholly left of the panel
            widest = std::min(widest, b.x - room.gap - room.shadow_x - room.left);
        } else {
            if (b.x >= room.right + room.shadow_x + room.gap - SLACK) continue;  // wholly right of it
            widest = std::min(widest, room.right - (b.x + b.w) - room.gap);
        }
    }
    return widest;
}

}  // namespace

std::optional<ToastSpot> find_toast_spot(const ToastRoom& room, std::span<const UiBox> taken,
                                         std::span<const UiBox> toasts, const ToastSize& size) {
    const auto free = [&](bool right_side, float y, float h) {
        return std::min(free_width(room, right_side, y, h, taken, room.widest),
                        free_width(room, right_side, y, h, toasts, room.widest));
    };
    const auto spot = [&](bool right_side, float y, float w) {
        return ToastSpot{right_side ? room.right - w : room.left, y, w, right_side};
    };
    for (float y = room.top; y + size.h <= room.bottom + SLACK;) {
        for (const bool right_side : {false, true}) {
            if (right_side && !room.both_sides) break;
            if (free(right_side, y, size.h) >= size.w - SLACK) return spot(right_side, y, size.w);
            if (size.shows_whole && y + size.tallest_h <= room.bottom + SLACK) {
                const float w = std::min(free(right_side, y, size.tallest_h), size.w);
                if (w >= size.least_w && size.shows_whole(w)) return spot(right_side, y, w);
            }
        }
        // The next height: the nearest box's bottom below this one, with the gap.
        float next = room.bottom + 1;
        for (std::span<const UiBox> boxes : {taken, toasts})
            for (const UiBox& b : boxes)
                if (b.y + b.h + room.gap > y + SLACK) next = std::min(next, b.y + b.h + room.gap);
        y = next;
    }
    return std::nullopt;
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
