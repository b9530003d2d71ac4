// Two games in one process, a host and a joiner, each a loop record of its
// own driven frame by frame through run_frame (no window: drawing draws
// nothing) with its own party session, against a relay on 127.0.0.1 at an
// ephemeral port: where a joiner arrives, and the party's notices.
// The loops advance by the scripted frame step; only the relay's answers
// take real time, and every wait for them is bounded.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include "game/depth_map.h"
#include "game/player.h"
#include "net/net_session.h"
#include "net/protocol_lines.h"
#include "platform/input.h"
#include "shell/frame.h"
#include "shell/frame_rules.h"
#include "shell/loop_state.h"
#include "shell/multiplayer_menu.h"
#include "shell/party_step.h"
#include "tests/net/relay_fixture.h"
#include "tests/shell/save_root.h"

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr uint64_t HOST_TOKEN = 4106;
constexpr float HOST_YAW = 2.4f;  // radians: not the way a fresh player or the road faces
constexpr auto WAIT_LIMIT = std::chrono::seconds(20);  // real time, the most any wait for the relay takes

float turn_between(float a, float b) {
    const float tau = 2.0f * std::numbers::pi_v<float>;
    float d = std::fmod(a - b, tau);
    if (d < 0) d += tau;
    return std::min(d, tau - d);
}

bool has_toast(const LoopState& loop, const std::string& text) {
    return std::any_of(loop.toasts.begin(), loop.toasts.end(), [&](const Toast& t) { return t.text == text; });
}

// The fixture's relay clock stands still, so its state lines "per second"
// are a member's state lines for the whole test (a host sends 20 a second of
// real time): bounded, they would run out on a slow machine.
RelayConfig state_lines_unbounded() {
    RelayConfig config;
    config.limits.state_lines_per_second = 1000000;
    return config;
}

struct TwoGames : ::testing::Test {
    std::filesystem::path root;
    RelayServerFixture relay{state_lines_unbounded()};
    ScriptedInput input;
    std::unique_ptr<LoopState> host_box = std::make_unique<LoopState>();
    std::unique_ptr<LoopState> joiner_box = std::make_unique<LoopState>();
    LoopState& host = *host_box;
    LoopState& joiner = *joiner_box;
    bool joiner_runs = false;  // the joiner's game takes frames from its join on

    void SetUp() override {
        root = fresh_test_save_root();
        input.resize(1280, 720);
        input.move_mouse(5, 5);
        for (LoopState* loop : {&host, &joiner}) {
            loop->world = std::make_unique<WorldState>(new_game_state(7));
            loop->menu_motes = make_menu_motes();
            loop->screen = loop->next_screen = ScreenState{Screen::Title, 0, {}};
        }
    }
    void TearDown() override {
        host.net_session.reset();
        joiner.net_session.reset();
        std::filesystem::remove_all(root);
    }

    // One frame of each running game, the host first.
    void frame() {
        input.next_frame(DT);
        run_frame(host);
        if (joiner_runs) run_frame(joiner);
    }
    // Frames with short real pauses (the relay thread answers) until `done`,
    // for at most WAIT_LIMIT of real time.
    template <class F>
    bool frames_until(F done) {
        const auto limit = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (std::chrono::steady_clock::now() < limit) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The host opens a lobby as "Host online" does (its session, the
    // profile's world, the village), facing HOST_YAW.
    void host_a_party() {
        NetOpenResult opened = new_net_session("Hosta", true, write_make_line(HOST_TOKEN), relay.relay());
        ASSERT_TRUE(opened.session) << opened.error;
        opened.session->token = HOST_TOKEN;
        start_session_keepalive(*opened.session);
        host.net_session = std::move(opened.session);
        replace_world(host, load_profile(host, HOST_TOKEN));
        host.world->player.yaw = HOST_YAW;
        host.screen = host.next_screen = ScreenState{Screen::Playing, 0, {}};
        ASSERT_TRUE(frames_until([&] { return !host.net_session->code.empty(); }));
    }

    // The host steps up to the portal and presses the interact key: depth 1.
    void host_walks_through_the_portal() {
        WorldState& w = *host.world;
        ASSERT_EQ(w.in_village, 1);
        w.player.player_pos = w.player.smooth_pos = w.map.exit;
        input.next_frame(DT);
        input.key(KEY_E);
        run_frame(host);
        input.unkey(KEY_E);
        ASSERT_EQ(host.world->in_village, 0);
        ASSERT_EQ(host.world->depth, 1u);
    }

    // The joiner types nothing: its session opens with the host's code and
    // its game waits on the connecting page, as after "Join".
    void join_the_party() {
        NetOpenResult opened =
            new_net_session("Joina", false, write_join_line(host.net_session->code), relay.relay());
        ASSERT_TRUE(opened.session) << opened.error;
        opened.session->code = host.net_session->code;
        start_session_keepalive(*opened.session);
        joiner.net_session = std::move(opened.session);
        joiner.screen = joiner.next_screen = ScreenState{Screen::MultiplayerMenu, MP_PAGE_CONNECTING, {}};
        joiner_runs = true;
    }
};

}  // namespace

// The host goes down to depth 1 and stands still; a player joins its party
// and follows it down. The joiner arrives clear of the host (more than two
// body radii between them), on free ground, facing the way the host faces,
// and is still clear once both have settled.
TEST_F(TwoGames, AJoinerFollowingTheHostDownArrivesBesideIt) {
    host_a_party();
    host_walks_through_the_portal();
    // The host's state lines now report depth 1.
    ASSERT_TRUE(frames_until([&] { return host.world->depth == 1; }));
    const Vec2 host_at = host.world->player.player_pos;
    EXPECT_FLOAT_EQ(host.world->player.yaw, HOST_YAW);

    join_the_party();
    ASSERT_TRUE(frames_until([&] {
        return joiner.screen.id == Screen::Playing && joiner.world->in_village == 0 && joiner.world->depth == 1;
    }));
    const WorldState& j = *joiner.world;
    const WorldState& h = *host.world;
    EXPECT_EQ(j.toast, "You follow the host down.");
    EXPECT_EQ(h.player.player_pos, host_at) << "the host stood still";
    ASSERT_EQ(j.map.start, h.map.start) << "both games made the same depth";
    const Vec2 at = j.player.player_pos;
    const float apart = std::hypot(at.x - host_at.x, at.y - host_at.y);
    EXPECT_GE(apart, 2 * PLAYER_RADIUS) << "the joiner stands inside the host at " << at.x << "," << at.y;
    EXPECT_GT(apart, KNIGHT_FIGURE_REACH + PLAYER_RADIUS) << "the host's figure reaches the joiner's eye";
    EXPECT_TRUE(circle_is_free(j.map, at.x, at.y, PLAYER_RADIUS)) << "not on walkable ground";
    EXPECT_TRUE(line_is_clear(j.map, host_at.x, host_at.y, at.x, at.y)) << "a wall between the joiner and the host";
    EXPECT_LT(turn_between(j.player.yaw, HOST_YAW), 0.01f) << "the joiner faces " << j.player.yaw;
    EXPECT_EQ(j.player.smooth_pos, at);
    EXPECT_EQ(j.fov_pos, at);

    // Each game comes to show the other where it stands, apart.
    auto shown_apart = [](const WorldState& viewer, const WorldState& other) {
        if (viewer.party.size() != 1) return -1.0f;
        const Vec2 seen = viewer.party[0].shown_position, mine = viewer.player.player_pos;
        const Vec2 theirs = other.player.player_pos;
        if (std::hypot(seen.x - theirs.x, seen.y - theirs.y) > 0.01f) return -1.0f;  // not there yet
        return std::hypot(seen.x - mine.x, seen.y - mine.y);
    };
    ASSERT_TRUE(frames_until([&] {
        return shown_apart(*joiner.world, *host.world) >= 0 && shown_apart(*host.world, *joiner.world) >= 0;
    }));
    EXPECT_GE(shown_apart(*joiner.world, *host.world), 2 * PLAYER_RADIUS);
    EXPECT_GE(shown_apart(*host.world, *joiner.world), 2 * PLAYER_RADIUS);
}

// The host stands in the village where a joiner used to be put (beside the
// village's start, on member 1's side), facing HOST_YAW. The joiner comes in
// beside the host as it stands, clear of it, facing its way; its first notice
// says that it joined the host's party, and the host's says who joined.
TEST_F(TwoGames, AJoinerInTheVillageArrivesBesideTheHostAndIsTheOneWhoJoined) {
    host_a_party();
    WorldState& hw = *host.world;
    const Vec2 spot{hw.map.start.x, hw.map.start.y + JOINER_SPACING};
    ASSERT_TRUE(circle_is_free(hw.map, spot.x, spot.y, PLAYER_RADIUS));
    hw.player.player_pos = hw.player.smooth_pos = spot;

    join_the_party();
    ASSERT_TRUE(frames_until([&] { return joiner.screen.id == Screen::Playing; }));
    ASSERT_EQ(joiner.net_session->own_id, 1);
    const WorldState& j = *joiner.world;
    ASSERT_EQ(j.in_village, 1);
    const Vec2 host_at = host.world->player.player_pos;
    EXPECT_EQ(host_at, spot) << "the host stood still";
    const Vec2 at = j.player.player_pos;
    const float apart = std::hypot(at.x - host_at.x, at.y - host_at.y);
    EXPECT_GE(apart, 2 * PLAYER_RADIUS) << "the joiner stands inside the host at " << at.x << "," << at.y;
    EXPECT_GT(apart, KNIGHT_FIGURE_REACH + PLAYER_RADIUS) << "the host's figure reaches the joiner's eye";
    EXPECT_TRUE(circle_is_free(j.map, at.x, at.y, PLAYER_RADIUS)) << "not on walkable ground";
    EXPECT_LT(turn_between(j.player.yaw, HOST_YAW), 0.01f) << "the joiner faces " << j.player.yaw;

    // The others learn of a joiner from its first state line; the
    // joiner itself is not told that the host joined.
    ASSERT_TRUE(frames_until([&] {
        return has_toast(host, "Joina joined the party") && !joiner.net_session->members.empty();
    }));
    EXPECT_TRUE(has_toast(joiner, "You joined Hosta's party"));
    EXPECT_FALSE(has_toast(joiner, "Hosta joined the party"));
    EXPECT_FALSE(has_toast(host, "You joined Joina's party"));
}

// The joiner leaves; the host, told so, goes back to the title and leaves
// the party too: the party's notices go with it, the others stay.
TEST_F(TwoGames, LeavingThePartyTakesItsNoticesAlong) {
    host_a_party();
    join_the_party();
    ASSERT_TRUE(frames_until([&] { return has_toast(host, "Joina joined the party"); }));

    joiner.screen = joiner.next_screen = ScreenState{Screen::Title, 0, {}};  // "Save & exit to title"
    ASSERT_TRUE(frames_until([&] { return has_toast(host, "Joina left the party"); }));
    EXPECT_FALSE(joiner.net_session);
    push_toast(host.toasts, "Update v9.9.9 is out: install it from the title screen", 3.5f, TOAST_GOOD);

    host.screen = host.next_screen = ScreenState{Screen::Title, 0, {}};
    frame();
    EXPECT_FALSE(host.net_session);
    EXPECT_FALSE(has_toast(host, "Joina left the party")) << "shown on the title after the host left";
    EXPECT_FALSE(has_toast(host, "Joina joined the party"));
    EXPECT_TRUE(has_toast(host, "Update v9.9.9 is out: install it from the title screen"));
}
