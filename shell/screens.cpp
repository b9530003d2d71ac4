// The screen table and the dispatch: each screen picks its music by its row's
// rule, then its row's run function draws and runs it.
#include <algorithm>
#include <cstdio>
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/render_frame.h"
#include "shell/bestiary_screen.h"
#include "shell/frame.h"
#include "shell/gnome_shop.h"
#include "shell/frame_rules.h"
#include "shell/playing_screen.h"
#include "shell/multiplayer_menu.h"
#include "shell/run_screen_rules.h"
#include "shell/village_screens.h"
#include "game/boons.h"

namespace {

// Both the Playing and the Depth rules end here, so a player who dies on a boss depth hears the
// boss song give way to that depth's own track on the Dead screen.
uint64_t depth_track(const WorldState& world) { return depth_music_track(world.depth, is_outdoor(world.map)); }

// The music the current screen asks for.
void choose_music(LoopState& loop) {
    const WorldState& world = *loop.world;
    // A reference into the loop's audio state: a case that assigns nothing leaves the track chosen
    // in an earlier frame, which is how Keep carries music across a pause or a transition.
    uint64_t& track = loop.audio.music_track;
    switch (screen_row(loop.screen.id).music) {
        case ScreenMusic::Keep: break;
        case ScreenMusic::Menu: track = TRACK_TITLE_SONG; break;
        case ScreenMusic::VillageOrShop: track = world.in_village ? TRACK_VILLAGE_SONG : TRACK_GNOME_MARKET; break;
        case ScreenMusic::MenuFromTitle:
            // Settings opened from any other screen fall through without a change, so the music of
            // the place behind them goes on.
            if (loop.settings_return.id == Screen::Title) track = TRACK_TITLE_SONG;
            break;
        case ScreenMusic::Playing:
            // The village is tested first, so the boss flags and the depth count for nothing
            // there. Elsewhere a boss depth plays its ordinary track until the boss is awake; then
            // depth 3 gives 3 % 6 = 3 and TRACK_BOSS, while depths 6 and 12 give 0 and
            // TRACK_LAST_BOSS.
            if (world.in_village) track = world.village.raid_wave != 0 ? TRACK_WAR_DRUMS : TRACK_VILLAGE_SONG;
            else if (world.boss_depth && world.boss_awake) track = world.depth % 6 == 0 ? TRACK_LAST_BOSS : TRACK_BOSS;
            else track = depth_track(world);
            break;
        case ScreenMusic::Bestiary: track = TRACK_WAR_DRUMS; break;
        case ScreenMusic::Bonfire: track = TRACK_BONFIRE; break;
        case ScreenMusic::Depth: track = depth_track(world); break;
        case ScreenMusic::Victory: track = TRACK_VICTORY; break;
    }
}

using M = ScreenMusic;
using P = SubPageRule;
using Z = SceneSetup;

// The harness scenes of each screen, listed on its row below.
constexpr HarnessScene INTRO_SCENES[] = {{"intro", 0, Z::None, 0}};
// The table's spans point into these arrays and copy nothing, so the arrays must live as long as
// the table; at namespace scope they do.
constexpr HarnessScene SHOP_SCENES[] = {{"shop", 0, Z::None, 0}};
constexpr HarnessScene TITLE_SCENES[] = {{"title", 0, Z::None, 0}};
constexpr HarnessScene HELP_SCENES[] = {{"help", 0, Z::None, 0}};
constexpr HarnessScene CREDITS_SCENES[] = {{"credits", 0, Z::None, 0}};
constexpr HarnessScene SETTINGS_SCENES[] = {{"settings", 0, Z::None, 0}};
// The depth scenes differ by their last number, but the VillagePreview rows are alike in all but
// name, so only the name can tell such scenes apart. Names must be unique across all the lists,
// since the lookup takes the first match.
constexpr HarnessScene PLAYING_SCENES[] = {
    {"admin", 0, Z::None, 0},
    {"dungeon", 0, Z::Depth, 2},
    {"boss", 0, Z::Depth, 3},
    {"crypt", 0, Z::Depth, 4},
    {"king", 0, Z::Depth, 6},
    {"summit-court", 0, Z::DepthPlaced, 6},
    {"snow", 0, Z::Depth, 7},
    {"frostveil", 0, Z::Depth, 9},
    {"wastes", 0, Z::Depth, 10},
    {"ember", 0, Z::Depth, 11},
    {"village", 0, Z::VillagePreview, 0},
    {"build", 0, Z::VillagePreview, 0},
    {"raid", 0, Z::VillagePreview, 0},
    {"plaza", 0, Z::VillagePreview, 0},
    {"gnomes", 0, Z::VillagePreview, 0},
    {"tavern", 0, Z::VillagePreview, 0},
    {"wood", 0, Z::VillagePreview, 0},
    {"mill", 0, Z::VillagePreview, 0},
    {"goblins", 0, Z::VillagePreview, 0},
    {"portal", 0, Z::VillagePreview, 0},
    {"tavernout", 0, Z::VillagePreview, 0},
    {"tavern2", 0, Z::VillagePreview, 0},
    {"tavern3", 0, Z::VillagePreview, 0},
    {"fireworks", 0, Z::VillagePreview, 0},
    {"party", 0, Z::Party, 0},
    {"play", 0, Z::Zoo, 0},
    {"bot", 0, Z::AutopilotRun, 0},
    {"film", 0, Z::Film, 0},
};
// Only "book" passes 1, which opens the book; the other two show the creature without it.
constexpr HarnessScene BESTIARY_SCENES[] = {
    {"book", 0, Z::BestiaryPreview, 1},
    {"shield", 0, Z::BestiaryPreview, 0},
    {"preview", 0, Z::BestiaryPreview, 0},
};
// The run screens open over the start-up world (ORVEK_STAGE gives the window
// checks a run part-way through, or known offers).
constexpr HarnessScene PAUSE_SCENES[] = {{"pause", 0, Z::None, 0}};
constexpr HarnessScene RELIC_SCENES[] = {{"boon", 0, Z::BoonOffers, 0}};
constexpr HarnessScene BONFIRE_SCENES[] = {{"bonfire", 0, Z::None, 0}};
// Dead and Victory share one run function, as Title and TitleHelp do, so the screen id that comes
// with the scene is what separates them.
constexpr HarnessScene DEAD_SCENES[] = {{"dead", 0, Z::None, 0}};
constexpr HarnessScene VICTORY_SCENES[] = {{"victory", 0, Z::None, 0}};
// The second number is the sub-page, and the row's SubPage rule makes each one a screen of its
// own.
constexpr HarnessScene VILLAGE_MENU_SCENES[] = {
    {"folk", 7, Z::VillageMenu, 0},
    {"smith", 1, Z::VillageMenu, 0},
    {"elder", 0, Z::VillageMenu, 0},
    {"brews", 11, Z::VillageMenu, 0},
};
constexpr HarnessScene STASH_SCENES[] = {
    {"pack", 0, Z::VillageMenu, 0},
    {"stash", 1, Z::VillageMenu, 0},
};
// Sub-page 4, connecting, has no scene here.
constexpr HarnessScene MULTIPLAYER_SCENES[] = {
    {"mp", 0, Z::None, 0},
    {"mphost", 1, Z::None, 0},
    {"mpjoin", 2, Z::None, 0},
    {"mplocal", 3, Z::None, 0},
};

}  // namespace

// Every screen, in Screen order. A new screen is one row here (and its state
// record in LoopState when it keeps state between frames); a new harness
// scene is one line in its screen's scene list above and one in
// tests/shell/harness_scenes.txt.
const std::array<ScreenRow, SCREEN_COUNT> SCREEN_TABLE = {{
    {Screen::Intro, M::Menu, P::None, run_intro_screen, INTRO_SCENES},
    {Screen::GnomeShop, M::VillageOrShop, P::None, run_gnome_shop_screen, SHOP_SCENES},
    {Screen::Title, M::Menu, P::None, run_title_screen, TITLE_SCENES},
    {Screen::TitleHelp, M::Menu, P::None, run_title_screen, HELP_SCENES},
    {Screen::Credits, M::Keep, P::None, run_credits_screen, CREDITS_SCENES},
    {Screen::SettingsMenu, M::MenuFromTitle, P::None, run_settings_screen, SETTINGS_SCENES},
    {Screen::Playing, M::Playing, P::None, run_playing_screen, PLAYING_SCENES},
    {Screen::Bestiary, M::Bestiary, P::None, run_bestiary_screen, BESTIARY_SCENES},
    {Screen::Pause, M::Keep, P::None, run_pause_screen, PAUSE_SCENES},
    {Screen::RelicChoice, M::Keep, P::Offers, run_relic_choice_screen, RELIC_SCENES},
    {Screen::Bonfire, M::Bonfire, P::None, run_bonfire_screen, BONFIRE_SCENES},
    {Screen::Dead, M::Depth, P::None, run_run_end_screen, DEAD_SCENES},
    {Screen::Victory, M::Victory, P::None, run_run_end_screen, VICTORY_SCENES},
    {Screen::VillageMenu, M::VillageOrShop, P::SubPage, run_village_menu_screen, VILLAGE_MENU_SCENES},
    {Screen::Stash, M::Keep, P::SubPage, run_stash_screen, STASH_SCENES},
    {Screen::MultiplayerMenu, M::Menu, P::SubPage, run_multiplayer_screen, MULTIPLAYER_SCENES},
    {Screen::Transition, M::Keep, P::None, run_transition_screen, {}},
}};

// Walks the rows in table order and compares the text of the names: "stash" matches in the Stash
// row and gives sub-page 1 with Screen::Stash. The returned pointer leads into the static lists,
// so it stays valid and must not be freed.
FoundScene find_harness_scene(std::string_view name) {
    for (const ScreenRow& row : SCREEN_TABLE)
        for (const HarnessScene& scene : row.scenes)
            if (name == scene.name) return FoundScene{&scene, row.id};
    // The screen is still Playing in this result, so a caller has to test the scene pointer to
    // learn that nothing matched.
    return FoundScene{};
}

// The id is used as the index, which is why the rows must stay in Screen order: a row out of place
// would give one screen another's music and run function.
const ScreenRow& screen_row(Screen id) {
    size_t i = size_t(id);
    // An id of 17 or more gets the Title row instead of reading past the table.
    return SCREEN_TABLE[i < SCREEN_COUNT ? i : size_t(Screen::Title)];
}

void run_current_screen(LoopState& loop, float s) {
    // Returns before the music is chosen, so the track is not touched here during a film.
    if (loop.film) return run_film_frame(loop, s);  // the film's frames take the screen's place
    // Chosen before the screen runs: if the run function changes loop.screen, the new screen's
    // music follows at the next call.
    choose_music(loop);
    screen_row(loop.screen.id).run(loop, s);
}
