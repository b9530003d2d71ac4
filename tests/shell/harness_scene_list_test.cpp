// The scene test's list (harness_scenes.txt) against the screen table: a
// scene added to a screen's list without a line there would never be opened
// by any test, and a line naming no scene would only try the unknown-name
// path while it looks like a scene's check.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shell/screen.h"

namespace {

// Scenes that a test of their own runs instead of the one-second scene run.
const std::set<std::string> OWN_TEST = {"bot"};  // bot_run_test.sh
// Lines that are not scenes: the music run and a name no row lists.
const std::set<std::string> NOT_SCENES = {"music", "no-such-scene"};

// The first word of every line that is not blank or a comment.
std::set<std::string> listed_names(const char* path) {
    std::ifstream in(path);
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name && name[0] != '#') names.insert(name);
    }
    return names;
}

}  // namespace

TEST(HarnessSceneList, EveryTableSceneHasALineAndEveryLineNamesAScene) {
    const std::set<std::string> listed = listed_names(ORVEK_SCENE_LIST);
    ASSERT_FALSE(listed.empty()) << "could not read " << ORVEK_SCENE_LIST;

    std::set<std::string> in_table;
    for (const ScreenRow& row : SCREEN_TABLE)
        for (const HarnessScene& scene : row.scenes) {
            in_table.insert(scene.name);
            if (OWN_TEST.count(scene.name) == 0) {
                EXPECT_EQ(listed.count(scene.name), 1u) << scene.name << " has no line in harness_scenes.txt";
            }
        }
    for (const std::string& name : listed)
        EXPECT_TRUE(in_table.count(name) == 1 || NOT_SCENES.count(name) == 1)
            << name << " in harness_scenes.txt is no scene of the screen table";
    for (const std::string& name : NOT_SCENES) {
        EXPECT_EQ(in_table.count(name), 0u) << name << " became a scene: it no longer checks what its line says";
    }
    for (const std::string& name : OWN_TEST) EXPECT_EQ(in_table.count(name), 1u) << name;
}
