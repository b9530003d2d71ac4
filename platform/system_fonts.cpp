#include "platform/system_fonts.h"
#include "platform/env.h"

namespace {

std::optional<std::vector<std::string>> g_test_folders;

struct Likeness {
    const char* windows_name;
    const char* others[3];   // relative to a font folder, best first; null ends the list
};

// Palatino has URW's P052, Times has Liberation Serif, FreeSerif and Nimbus
// Roman; Georgia and Constantia have no free twin, so Constantia (last in
// every list the game asks for) ends with DejaVu Serif, which the platform
// installs.
const Likeness LIKENESS[] = {
    {"pala.ttf", {"opentype/urw-base35/P052-Roman.otf", nullptr, nullptr}},
    {"palab.ttf", {"opentype/urw-base35/P052-Bold.otf", nullptr, nullptr}},
    {"georgia.ttf", {nullptr, nullptr, nullptr}},
    {"georgiab.ttf", {nullptr, nullptr, nullptr}},
    {"times.ttf", {"truetype/liberation/LiberationSerif-Regular.ttf", "truetype/freefont/FreeSerif.ttf",
                   "opentype/urw-base35/NimbusRoman-Regular.otf"}},
    {"timesbd.ttf", {"truetype/liberation/LiberationSerif-Bold.ttf", "truetype/freefont/FreeSerifBold.ttf",
                     "opentype/urw-base35/NimbusRoman-Bold.otf"}},
    {"constan.ttf", {"truetype/dejavu/DejaVuSerif.ttf", nullptr, nullptr}},
    {"constanb.ttf", {"truetype/dejavu/DejaVuSerif-Bold.ttf", nullptr, nullptr}},
};

}  // namespace

std::vector<std::string> system_font_folders() {
    if (g_test_folders) return *g_test_folders;
#ifdef _WIN32
    std::string windir = env_text("WINDIR").value_or("C:\\Windows");
    return {windir + "\\Fonts"};
#else
    std::vector<std::string> folders;
    if (auto data = env_text("XDG_DATA_HOME"); data && !data->empty())
        folders.push_back(*data + "/fonts");
    if (auto home = env_text("HOME"); home && !home->empty()) {
        folders.push_back(*home + "/.local/share/fonts");
        folders.push_back(*home + "/.fonts");
    }
    folders.push_back("/usr/local/share/fonts");
    folders.push_back("/usr/share/fonts");
    return folders;
#endif
}

std::vector<std::string> system_font_candidates(std::string_view windows_name) {
    std::vector<std::string> names{std::string(windows_name)};
#ifndef _WIN32
    for (const Likeness& l : LIKENESS)
        if (windows_name == l.windows_name)
            for (const char* other : l.others)
                if (other) names.push_back(other);
#endif
    return names;
}

void set_system_font_folders_for_test(std::optional<std::vector<std::string>> folders) {
    g_test_folders = std::move(folders);
}
