// The spell book: paging with the wheel, choosing with the keys and with a
// Left Alt click on an entry's quad, and the cast step with voice casting.
#include <gtest/gtest.h>

#include "game/spell_book.h"
#include "game/tables.h"
#include "player_fixture.h"

namespace {

WorldState open_book_world(uint8_t page) {
    WorldState w = open_room_world();
    w.player.book_open = true;
    w.player.book_page = page;
    w.player.focus = 100.0f;
    // Four entries side by side, 100 by 60 pixels each, from x = 100.
    for (int q = 0; q < 4; ++q) {
        float x0 = 100.0f + 120.0f * static_cast<float>(q), x1 = x0 + 100.0f;
        w.player.book_quads[static_cast<size_t>(q)] = {Vec2{x0, 200.0f}, Vec2{x1, 200.0f}, Vec2{x1, 260.0f},
                                                       Vec2{x0, 260.0f}};
    }
    w.player.book_quads_valid = true;
    return w;
}

TEST(BookPaging, WheelTurnsThePagesAndWraps) {
    struct Case {
        uint8_t page;
        float wheel;
        uint8_t after;
    } cases[] = {{0, 1.0f, 2}, {0, -1.0f, 1}, {2, -1.0f, 0}, {1, 1.0f, 0}, {1, -3.0f, 2}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_book_world(c.page);
        s.next_frame(TEST_DT);
        s.scroll(c.wheel);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.player.book_page, c.after) << int(c.page) << " " << c.wheel;
        EXPECT_EQ(w.player.page_turn, 0.25f);
        EXPECT_TRUE(has_sound(w, 15));
    }
}

TEST(BookPaging, TheWheelDoesNothingWhileTheBookIsClosedAndABadPageIsReset) {
    ScriptedInput s;
    WorldState w = open_book_world(1);
    w.player.book_open = false;
    s.next_frame(TEST_DT);
    s.scroll(1.0f);
    player_frame(w, PlayerCommand{});
    EXPECT_EQ(w.player.book_page, 1);
    w.player.book_page = 7;
    player_frame(w, PlayerCommand{});
    EXPECT_EQ(w.player.book_page, 0);
}

TEST(BookKeys, NumberKeysChooseAndCastOnTheOpenPage) {
    struct Case {
        uint8_t page;
        uint16_t key;
        uint8_t spell;
    } cases[] = {{1, KEY_3, SPELL_SILVER_WARD}, {0, KEY_1, SPELL_SOUL_BOLT}, {2, KEY_4, SPELL_BLOOD_PACT},
                 {2, KEY_2, SPELL_FROST_NOVA}};
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_book_world(c.page);
        s.next_frame(TEST_DT);
        s.key(c.key);
        player_frame(w, PlayerCommand{});
        EXPECT_EQ(w.player.spell, c.spell);
        EXPECT_EQ(w.player.last_spell, c.spell);
        EXPECT_TRUE(has_sound(w, 5));
        EXPECT_EQ(w.player.weapon, 0);  // the number keys never switch weapons while the book is open
    }
}

TEST(BookClick, InsideAndJustOutsideAQuad) {
    struct Case {
        float x, y;
        bool alt;
        int cast;  // spell cast, -1 none
    } cases[] = {
        {350.0f, 230.0f, true, SPELL_CINDER_FAN},  // quad 2 on page 0
        {341.0f, 230.0f, true, SPELL_CINDER_FAN},  // on its left edge + 1
        {339.0f, 230.0f, true, -1},               // the gap between quads 1 and 2
        {350.0f, 261.0f, true, -1},               // just below
        {350.0f, 230.0f, false, SPELL_SOUL_BOLT},  // no Alt: the click is Attack, the selected spell
    };
    for (const Case& c : cases) {
        ScriptedInput s;
        WorldState w = open_book_world(0);
        s.next_frame(TEST_DT);
        s.move_mouse(c.x, c.y);
        if (c.alt) s.key(KEY_LEFT_ALT);
        s.click(MOUSE_LEFT);
        PlayerCommand cmd;
        cmd.attack = true;  // the left button is the Attack binding
        cmd.attack_pressed = true;
        player_frame(w, cmd);
        EXPECT_EQ(has_sound(w, 5), c.cast >= 0) << c.x << "," << c.y;
        if (c.cast >= 0) EXPECT_EQ(w.player.last_spell, c.cast);
        EXPECT_EQ(w.player.swing_timer, 0.0f);  // Attack never swings while the book is open
    }
    EXPECT_EQ(book_quad_at(open_book_world(0).player.book_quads, Vec2{100.0f, 200.0f}), 0);  // corner
}

TEST(BookCast, ClosingTheBookCancelsThePendingCast) {
    for (bool close : {false, true}) {
        ScriptedInput s;
        WorldState w = open_book_world(0);
        w.player.spell_cooldown = 0.3f;
        s.next_frame(TEST_DT);
        s.key(KEY_2);  // Witchfire Nova, waiting for the cooldown
        player_frame(w, PlayerCommand{});
        EXPECT_FALSE(has_sound(w, 5));
        for (int i = 0; i < 40; ++i) {
            s.next_frame(TEST_DT);
            if (close && i == 5) s.key(KEY_F);  // about 0.1 s after the click
            player_frame(w, PlayerCommand{});
        }
        EXPECT_EQ(has_sound(w, 5), !close);
        EXPECT_EQ(w.player.book_open, !close);
    }
}

TEST(BookCast, AVoiceSpellDuringARollIsLost) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.focus = 100.0f;
    PlayerCommand roll;
    roll.roll = true;
    player_frame(w, roll);
    ASSERT_GT(w.player.roll_timer, 0.0f);
    player_frame(w, PlayerCommand{}, TEST_DT, SPELL_VEIL_STEP);
    EXPECT_FALSE(has_sound(w, 5));
    while (w.player.roll_timer > 0.0f) player_frame(w, PlayerCommand{});
    EXPECT_FALSE(has_sound(w, 5));
    player_frame(w, PlayerCommand{}, TEST_DT, SPELL_VEIL_STEP);
    EXPECT_TRUE(has_sound(w, 5));
    EXPECT_EQ(w.player.last_spell, SPELL_VEIL_STEP);
    EXPECT_GT(w.player.roll_timer, 0.0f);
}

TEST(BookCast, TheCastBindingCastsTheSelectedSpellWithTheBookClosed) {
    ScriptedInput s;
    WorldState w = open_room_world();
    w.player.focus = 100.0f;
    w.player.spell = SPELL_MENDING_LIGHT;
    w.player.health = 10.0f;
    PlayerCommand cast;
    cast.cast = true;
    player_frame(w, cast);
    EXPECT_NEAR(w.player.health, 40.0f, 1e-4f);
}

}  // namespace
