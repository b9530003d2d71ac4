// A party member's name plate on a joiner's playing screen, through the
// game's own frames in a real window (run_frame, its drawing traced): the
// host stands in the village where its plate would fall across a panel the
// screen draws over the scene (the party list; the map and the list under it
// with the map shown), and the plate is not drawn at all, rather than cut by
// the panel ("Hos" of "Host"); a few steps aside, clear of every panel, it is
// drawn whole. Where the plate falls is worked out from the frame's own
// camera and checked against the anchor the party pass gave that frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/terrain.h"
#include "net/net_session.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/udp_socket.h"
#include "platform/window.h"
#include "render/frame_camera.h"
#include "render/render_cache.h"
#include "render/scene_labels.h"
#include "shell/frame.h"
#include "shell/loop_state.h"
#include "shell/place_loading.h"
#include "shell/ui.h"
#include "tests/shell/save_root.h"
#include "tests/shell/window_suite.h"
#include "village/village_home.h"

namespace {

constexpr int W = 1280, H = 720;
constexpr int MAX_LOADING_FRAMES = 3000;  // at 50 ms of warm-up each, far more than a cold place takes
constexpr const char* HOST = "Brannoc";
constexpr uint8_t PLATE_BACKING[4] = {14, 10, 17, 194};  // the plate's box, rgba bytes
constexpr uint8_t PLATE_TEXT[3] = {239, 223, 198};       // the name on it
constexpr uint8_t PANEL_FILL[4] = {21, 18, 25, 235};     // the HUD's panels
constexpr uint8_t MAP_FILL[4] = {6, 6, 10, 153};         // the map's backing

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};
bool meet(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool colour_is(const Color& c, const uint8_t* rgba, int channels) {
    const uint8_t got[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < channels; ++i)
        if (std::abs(int(got[i]) - int(rgba[i])) > 1) return false;
    return true;
}

// What one traced frame drew: the plates' boxes, the names drawn on them,
// and the boxes of the panels over the scene.
struct TracedFrame {
    std::vector<Box> plates, panels;
    int names = 0;
};
TracedFrame read_trace(const std::vector<DrawTraceEntry>& trace) {
    TracedFrame f;
    for (const DrawTraceEntry& e : trace) {
        if (e.kind == TRACE_RECTANGLE && colour_is(e.color, PLATE_BACKING, 4)) f.plates.push_back({e.x, e.y, e.w, e.h});
        else if (e.kind == TRACE_RECTANGLE && (colour_is(e.color, PANEL_FILL, 4) || colour_is(e.color, MAP_FILL, 4)))
            f.panels.push_back({e.x, e.y, e.w, e.h});
        else if (e.kind == TRACE_TEXT && e.text == HOST && colour_is(e.color, PLATE_TEXT, 3)) ++f.names;
    }
    return f;
}

class NamePlatePanels : public WindowSuite<W, H, /*Hidden=*/true> {
protected:

    void SetUp() override {
        root_ = fresh_test_save_root();
        std::string error;
        auto socket = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        ASSERT_TRUE(socket) << error;
        relay_ = *socket;  // a "relay" that never answers: the session only sends to it
        loop_ = std::make_unique<LoopState>();
        LoopState& loop = *loop_;
        loop.ui = ui_;  // the suite's fonts: released by the suite
        loop.world = std::make_unique<WorldState>(new_game_state(4109));
        return_home(*loop.world, true);
        loop.menu_motes = make_menu_motes();
        loop.screen = loop.next_screen = ScreenState{Screen::Playing, 0, {}};
        NetOpenResult opened = new_net_session("Wanderer", false, "JN ABCDEF", *udp_local_address(relay_));
        ASSERT_TRUE(opened.session) << opened.error;
        loop.net_session = std::move(opened.session);
        NetSession& session = *loop.net_session;
        session.own_id = 1;
        session.joined = true;
        SessionMember host;
        host.shown.name = HOST;
        host.shown.member_id = 0;
        host.shown.in_village = 1;
        host.shown.health = host.shown.max_health = 100;
        host.last_update = 1e12;  // heard from "now" on: never dropped as silent
        session.members.push_back(host);
        input_.resize(W, H);
        input_.move_mouse(W / 2.0f, H / 2.0f);
        for (int i = 0; i < MAX_LOADING_FRAMES && place_is_loading(loop); ++i) frame();
        ASSERT_FALSE(place_is_loading(loop)) << "the village never got ready";
    }
    void TearDown() override {
        if (loop_) {
            loop_->net_session.reset();
            loop_->world.reset();
            loop_->render_caches = RenderCaches{};
            loop_->ui = UiFonts{};
        }
        udp_close(relay_);
        std::filesystem::remove_all(root_);
    }

    void frame(std::vector<DrawTraceEntry>* trace = nullptr) {
        input_.next_frame(1.0f / 60);
        begin_draw_frame();
        if (trace) set_draw_trace(trace);
        run_frame(*loop_);
        set_draw_trace(nullptr);
        end_draw_frame();
    }

    // The host stood at `at` (map plane), in the session and in the world.
    void stand_host(Vec2 at) {
        SessionMember& m = loop_->net_session->members.front();
        m.shown.shown_position = at;
        m.received_x = at.x;
        m.received_z = at.y;
        loop_->world->party = {m.shown};
    }

    // Where on the ground the host stands for its plate's anchor, `lift`
    // world units over the ground, to land on `target` (logical pixels) with
    // the frame camera: Newton's steps from `from`, the slopes taken by
    // differences.
    Vec2 spot_for(ScreenPoint target, float lift, Vec2 from) const {
        const WorldState& world = *loop_->world;
        const FrameCamera cam = build_frame_camera(world, loop_->camera, float(W) / float(H));
        const auto screen_of = [&](Vec2 at) {
            const Vec3 p{at.x, ground_height(world.map, at.x, at.y) + lift, at.y};
            return project_label_point(cam.view_proj, p, float(W), float(H)).value_or(ScreenPoint{-1e6f, -1e6f});
        };
        Vec2 at = from;
        for (int i = 0; i < 40; ++i) {
            const ScreenPoint p = screen_of(at);
            const float ex = target.x - p.x, ey = target.y - p.y;
            if (std::abs(ex) < 0.05f && std::abs(ey) < 0.05f) break;
            constexpr float D = 0.01f;  // world units
            const ScreenPoint px = screen_of(Vec2{at.x + D, at.y}), pz = screen_of(Vec2{at.x, at.y + D});
            const float a = (px.x - p.x) / D, b = (pz.x - p.x) / D, c = (px.y - p.y) / D, d = (pz.y - p.y) / D;
            const float det = a * d - b * c;
            if (!(std::abs(det) > 1e-6f)) break;
            float dx = (d * ex - b * ey) / det, dz = (a * ey - c * ex) / det;
            const float step = std::sqrt(dx * dx + dz * dz), most = 1.0f;  // at most a unit a step
            if (step > most) dx *= most / step, dz *= most / step;
            at = Vec2{at.x + dx, at.y + dz};
        }
        return at;
    }

    // The anchor the party pass gave the last frame, on the screen.
    std::optional<ScreenPoint> last_anchor() const {
        const RenderCache& rc = *loop_->render_caches.render_cache;
        if (rc.name_plates.empty()) return std::nullopt;
        const FrameCamera cam = build_frame_camera(*loop_->world, loop_->camera, float(W) / float(H));
        return project_label_point(cam.view_proj, rc.name_plates.front().point, float(W), float(H));
    }

    std::filesystem::path root_;
    UdpSocket relay_{};
    std::unique_ptr<LoopState> loop_;
    ScriptedInput input_;
};

// Measured: the plate's box is the name's width and 18 units more across,
// 19 units high, 15 of them over its anchor.
Box plate_box_at(ScreenPoint anchor, const LoopState& loop) {
    const float u = label_scale(float(W), float(H));
    const float name_w = measure_ui_text(loop.ui, HOST, 15.0f * u, true);
    return Box{anchor.x - (name_w + 18 * u) / 2, anchor.y - 15 * u, name_w + 18 * u, 19 * u};
}

}  // namespace

TEST_F(NamePlatePanels, APlateThatWouldMeetAPanelIsLeftOutAndOneClearOfThemIsWhole) {
    LoopState& loop = *loop_;
    WorldState& world = *loop.world;
    world.player.pitch = -0.3f;  // looking down a little: the screen's top meets head height a few steps off
    world.player.yaw = 0.0f;
    world.banner = 0.0f;

    // The plate's height over the ground, from a first frame with the host ahead.
    const FrameCamera first = build_frame_camera(world, loop.camera, float(W) / float(H));
    const Vec2 ahead{first.eye.x + 5 * first.forward.x, first.eye.z + 5 * first.forward.z};
    stand_host(ahead);
    frame();
    const RenderCache& rc = *loop.render_caches.render_cache;
    ASSERT_EQ(rc.name_plates.size(), 1u) << "no plate for the host five steps ahead";
    const float lift = rc.name_plates[0].point.y - ground_height(world.map, ahead.x, ahead.y);

    const float s = ui_scale_for(float(W), float(H));
    const float mw = float(world.map.width), mh = float(world.map.height);
    const float map_left = W - mw * std::min(2.6f * s, 0.3f * H / mh) - 18 * s;  // as the HUD lays it out
    struct Case {
        const char* name;
        bool map_shown;
        ScreenPoint target;  // the plate's anchor
        bool clear;          // its plate meets no panel
    };
    // The party list of two is 208 x 118 units from (W - 224, 18); with the
    // map shown it hangs under the map, which ends 18 units from the right.
    const Case cases[] = {
        {"across the party list's left edge", false, {W - 224 * s + 6, 70 * s}, false},
        {"inside the party list", false, {W - 120 * s, 60 * s}, false},
        {"across the map's left edge", true, {map_left + 8, 60 * s}, false},
        {"clear of every panel", false, {W / 2.0f - 150, 190 * s}, true},
        {"clear of every panel, the map shown", true, {W / 2.0f - 150, 190 * s}, true},
    };
    std::vector<DrawTraceEntry> trace;
    for (const Case& c : cases) {
        world.map_shown = c.map_shown ? 1 : 0;
        const Vec2 spot = spot_for(c.target, lift, ahead);
        stand_host(spot);
        frame();  // the knight's pose settles on its spot
        stand_host(spot);
        trace.clear();
        frame(&trace);
        const std::optional<ScreenPoint> anchor = last_anchor();
        ASSERT_TRUE(anchor) << c.name << ": the party pass gave no anchor";
        EXPECT_NEAR(anchor->x, c.target.x, 3.0f) << c.name;
        EXPECT_NEAR(anchor->y, c.target.y, 3.0f) << c.name;
        const TracedFrame f = read_trace(trace);
        ASSERT_FALSE(f.panels.empty()) << c.name << ": no panel traced";
        const Box would_be = plate_box_at(*anchor, loop);
        bool would_meet = false;
        for (const Box& panel : f.panels) would_meet = would_meet || meet(would_be, panel);
        ASSERT_EQ(would_meet, !c.clear) << c.name << ": the case does not stand where it should";

        if (c.clear) {
            EXPECT_EQ(f.plates.size(), 1u) << c.name << ": the plate should be drawn";
            EXPECT_EQ(f.names, 1) << c.name << ": the name on the plate";
        }
        for (const Box& plate : f.plates)
            for (const Box& panel : f.panels)
                EXPECT_FALSE(meet(plate, panel))
                    << c.name << ": the plate at (" << plate.x << ", " << plate.y << ") " << plate.w << " x "
                    << plate.h << " is drawn under the panel at (" << panel.x << ", " << panel.y << ") " << panel.w
                    << " x " << panel.h;
    }
}
