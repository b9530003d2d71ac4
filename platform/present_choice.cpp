// The choice between presenting from a thread of its own and the usual way.
#include "platform/present_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Words of the renderer strings of software rasterisers, in lower case.
constexpr std::array<std::string_view, 6> SOFTWARE_WORDS = {"llvmpipe", "softpipe", "swr", "swiftshader",
                                                            "software", "basic render driver"};

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 may be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Whether `word` stands in `text` on its own (not inside a longer word).
bool has_word(const std::string& text, std::string_view word) {
    // Goes on one character past a rejected hit. In "swrast swr" the "swr" at 0 fails because a
    // letter follows; the one at 7 ends the text and has a space before it, so it counts.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + word.size();
        const bool ends = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

bool is_software_rasteriser(std::string_view renderer) {
    const std::string text = lower(renderer);
    return std::any_of(SOFTWARE_WORDS.begin(), SOFTWARE_WORDS.end(),
                       [&](std::string_view w) { return has_word(text, w); });
}

bool is_llvmpipe(std::string_view renderer) { return has_word(lower(renderer), "llvmpipe"); }

// The first rule that applies wins: sample count, then the forced value, then the renderer. A null
// renderer skips the name checks and ends at the last return, as "unknown".
PresentChoice choose_present_way(const char* forced, const char* renderer, int sample_count) {
    const std::string name = renderer ? renderer : "unknown";
    if (sample_count > 1) return {false, "multisampled window: frames present on this thread"};
    const std::string_view want = forced ? forced : "";
    // Only the exact texts "0" and "1" force a way; another value, such as "yes", falls through to
    // the renderer checks.
    if (want == "0") return {false, "ORVEK_PRESENT_THREAD=0: frames present on this thread"};
    if (want == "1") {
        if (renderer && is_llvmpipe(renderer))
            return {true, "ORVEK_PRESENT_THREAD=1: frames presented from a thread of their own (llvmpipe: a swap "
                          "there may crash while the game thread draws)"};
        return {true, "ORVEK_PRESENT_THREAD=1: frames presented from a thread of their own"};
    }
    // Has to come before the general software check, because "llvmpipe" is among those words too
    // and would choose the thread.
    if (renderer && is_llvmpipe(renderer))
        return {false, "renderer \"" + name +
                           "\" is llvmpipe, whose contexts cannot draw on two threads at once: frames present on "
                           "this thread"};
    if (renderer && is_software_rasteriser(renderer))
        return {true, "renderer \"" + name + "\" is a software rasteriser: frames presented from a thread of their own"};
    return {false, "renderer \"" + name + "\" is not a software rasteriser: frames present on this thread"};
}
