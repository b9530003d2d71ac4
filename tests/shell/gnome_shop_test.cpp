// The gnome shop: its goods' rules, and the screen driven frame by frame with
// no window, read through the drawing layer's trace.
#include <gtest/gtest.h>
#include <string>
#include "platform/draw.h"
#include "shell/gnome_shop_rules.h"
#include "tests/shell/loop_fixture.h"

namespace {

// Opens the shop screen over the fixture's world and plays it one frame at a time. Each press
// swaps in fresh input, runs one whole frame and leaves that frame's drawing in trace, which
// row_price and drew then search. A test sets bulbs and arms first, presses, then reads both the
// world and the trace.
struct Shop : LoopFixture {
    std::vector<DrawTraceEntry> trace;
    void SetUp() override {
        LoopFixture::SetUp();
        show(Screen::GnomeShop);
        // show opens the screen directly, so the request that leads here from play is set by hand;
        // the tests that leave the shop expect it back at REQUEST_NONE.
        loop.world->action = REQUEST_GNOME_TRADER;
    }
    void TearDown() override {
        // The drawing layer is handed a pointer to a member of this fixture, so it must be let go
        // before the fixture is destroyed.
        set_draw_trace(nullptr);
        LoopFixture::TearDown();
    }
    PlayerState& player() { return loop.world->player; }
    // One frame with these keys pressed, the drawing traced.
    void press(std::initializer_list<uint16_t> keys, bool click = false) {
        // Emptied first, so a search finds only this frame's drawing; pointers from row_price do
        // not outlive this call.
        trace.clear();
        set_draw_trace(&trace);
        input.next_frame(1.0f / 60);
        for (uint16_t k : keys) input.key(k);
        if (click) input.click(MOUSE_LEFT);
        run_frame(loop);
        // Released after the frame, so the next press of the same key starts from a key that is
        // up.
        for (uint16_t k : keys) input.unkey(k);
        if (click) input.unclick(MOUSE_LEFT);
        set_draw_trace(nullptr);
    }
    // The colour of the right-hand text of row i (its price or "SOLD").
    const DrawTraceEntry* row_price(size_t i) const {
        const DrawTraceEntry* last = nullptr;
        // Row 0 gives 216 + 35 = 251 and row 4 gives 216 + 264 + 35 = 515. Rows are 66 apart, so
        // the tolerance of 20 cannot reach a neighbour's text.
        const float y = 0.3f * 720 + 66 * float(i) + 35;
        for (const DrawTraceEntry& e : trace)
            if (e.kind == TRACE_TEXT && std::abs(e.y - y) < 20 && e.x > 640 + 150) last = &e;
        // The last match drawn wins; null means the row drew no text on the right.
        return last;
    }
    bool drew(const std::string& text) const {
        for (const DrawTraceEntry& e : trace)
            if (e.kind == TRACE_TEXT && e.text == text) return true;
        return false;
    }
};

bool same_rgb(Color c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }

}  // namespace

// Six bulbs pay for the firebomb exactly, while the tonic already takes 7, so just row 0 has the
// affordable colour.
TEST_F(Shop, SixBulbsBuyAFirebombWithKeyOne) {
    player().bulbs = 6;
    const uint32_t bombs = player().bombs;
    press({});
    for (size_t i = 0; i < SHOP_ROW_COUNT; ++i) {
        const DrawTraceEntry* price = row_price(i);
        ASSERT_NE(price, nullptr) << i;
        EXPECT_EQ(price->text, std::to_string(SHOP_GOODS[i].price));
        if (i == 0) EXPECT_TRUE(same_rgb(price->color, 200, 255, 140)) << i;
        else EXPECT_TRUE(same_rgb(price->color, 110, 104, 100)) << i;
    }
    EXPECT_TRUE(drew("Bulbs   6"));
    press({KEY_1});
    EXPECT_EQ(player().bulbs, 0u);
    EXPECT_EQ(player().bombs, bombs + 1);
    press({KEY_1});  // refused: nothing changes
    EXPECT_EQ(player().bombs, bombs + 1);
    EXPECT_EQ(loop.screen.id, Screen::GnomeShop);
}

// Slots 1, 3 and 4 are missing and the lowest is filled. The toast names the key, slot + 1, and 30
// - 26 leaves 4 bulbs.
TEST_F(Shop, ArmamentGivesTheFirstMissingSlotWithItsToast) {
    player().owned = {1, 0, 1, 0, 0};
    player().bulbs = 30;
    press({KEY_5});
    EXPECT_EQ(player().owned[1], 1);
    EXPECT_EQ(player().owned[3], 0);
    EXPECT_EQ(player().bulbs, 4u);
    EXPECT_EQ(loop.world->toast, "The gnome hands you the Reaver Greataxe - press 2 to wield it");
    EXPECT_EQ(loop.world->toast_time, 6.0f);
    press({});
    EXPECT_TRUE(drew("Your arms: Knight's Sword, Reaver Greataxe, Twin Fangs"));
}

TEST_F(Shop, AllArmsOwnedReadsSoldAndRefuses) {
    player().owned = {1, 1, 1, 1, 1};
    // Far more than the price of 26, so the refusal can come only from owning every arm.
    player().bulbs = 100;
    press({KEY_5});
    EXPECT_EQ(player().bulbs, 100u);
    const DrawTraceEntry* price = row_price(SHOP_ARMAMENT);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text, "SOLD");
    EXPECT_TRUE(same_rgb(price->color, 110, 104, 100));
    EXPECT_TRUE(same_rgb(row_price(SHOP_FIREBOMB)->color, 200, 255, 140));
    // A click on the sold-out row changes nothing either.
    input.move_mouse(640, 0.3f * 720 + 66 * 4 + 20);
    press({}, true);
    EXPECT_EQ(player().bulbs, 100u);
}

// The tonic adds 40% of the maximum, capped there: 20 + 40 = 60, 10 + 60 = 70, and 90 + 40 stops
// at 100. Full health alone does not refuse the sale. The second purchase fails because the 7
// bulbs are spent.
TEST(ShopRules, TonicMendsWithinTheMaximumAndRefills) {
    struct Case { float health, max_health, want; };
    const Case cases[] = {{90, 100, 100}, {100, 100, 100}, {20, 100, 60}, {10, 150, 70}};
    for (const Case& c : cases) {
        WorldState w;
        w.player.health = c.health;
        w.player.max_health = c.max_health;
        w.player.flasks = 0;
        w.player.max_flasks = 5;
        w.player.stamina = 3;
        w.player.max_stamina = 118;
        w.player.bulbs = 7;
        ASSERT_EQ(buy_shop_good(w, SHOP_TONIC), ShopPurchase::Bought);
        EXPECT_FLOAT_EQ(w.player.health, c.want) << c.health;
        EXPECT_EQ(w.player.flasks, 5u);
        EXPECT_EQ(w.player.stamina, 118.0f);
        EXPECT_EQ(w.player.bulbs, 0u);
        EXPECT_EQ(buy_shop_good(w, SHOP_TONIC), ShopPurchase::Refused);
    }
}

TEST(ShopRules, PricesEffectsAndArms) {
    WorldState w;
    w.player.bulbs = 19;
    EXPECT_EQ(buy_shop_good(w, SHOP_BLESSING), ShopPurchase::Refused);
    w.player.bulbs = 20;
    // A result of its own, since the purchase still has to lead to the relic choice.
    EXPECT_EQ(buy_shop_good(w, SHOP_BLESSING), ShopPurchase::Blessing);
    EXPECT_EQ(w.player.bulbs, 0u);
    w.player.bulbs = 10;
    const uint32_t elixirs = w.player.elixirs;
    EXPECT_EQ(buy_shop_good(w, SHOP_ELIXIR), ShopPurchase::Bought);
    EXPECT_EQ(w.player.elixirs, elixirs + 1);
    EXPECT_EQ(buy_shop_good(w, 5), ShopPurchase::Refused);  // no such row
    w.player.owned = {0, 0, 0, 0, 0};
    // Old text shows that the formatter replaces the string instead of appending to it.
    std::string line = "left over";
    format_owned_arms(line, w.player);
    EXPECT_EQ(line, "Your arms: ");
    w.player.bulbs = 26;
    EXPECT_EQ(buy_shop_good(w, SHOP_ARMAMENT), ShopPurchase::Bought);
    EXPECT_EQ(w.player.owned[0], 1);
    EXPECT_EQ(w.toast, "The gnome hands you the Knight's Sword - press 1 to wield it");
    w.player.owned = {0, 0, 0, 0, 1};
    format_owned_arms(line, w.player);
    EXPECT_EQ(line, "Your arms: Moonblade");
}

// Both keys fall in the same frame: the paid blessing must win, or Escape would return to play
// with 20 bulbs gone and no relic offered.
TEST_F(Shop, BlessingOpensTheRelicChoiceEvenWithEscape) {
    player().bulbs = 20;
    press({KEY_4, KEY_ESCAPE});
    EXPECT_EQ(loop.screen.id, Screen::RelicChoice);
    EXPECT_EQ(player().bulbs, 0u);
    EXPECT_EQ(loop.world->action, REQUEST_NONE);
    EXPECT_NE(loop.screen.offers[0], UINT64_MAX);
}

TEST_F(Shop, EscapeLeavesToPlayAndTheMusicFollowsThePlace) {
    press({});
    EXPECT_EQ(loop.audio.music_track, 5u);
    // Changed while the shop stays open: the track is chosen again from the place on the next
    // frame.
    loop.world->in_village = 1;
    press({});
    EXPECT_EQ(loop.audio.music_track, 22u);
    press({KEY_ESCAPE});
    EXPECT_EQ(loop.screen.id, Screen::Playing);
    EXPECT_EQ(loop.world->action, REQUEST_NONE);
}

// Uses the plain fixture, because Shop's SetUp would already have opened the screen this test
// expects play to open.
TEST_F(LoopFixture, TheTraderOpensTheShopFromPlay) {
    show(Screen::Playing);
    loop.world->action = REQUEST_GNOME_TRADER;
    input.next_frame(1.0f / 60);
    run_frame(loop);
    EXPECT_EQ(loop.screen.id, Screen::GnomeShop);
}
