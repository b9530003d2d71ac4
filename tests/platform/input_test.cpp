/*
 * Feeds scripted key, mouse and text events into the input state one frame at a time and checks
 * what the free query functions answer. Each test calls next_frame before its events, since that
 * call ends whatever lasts a single frame, while held keys and the pointer position carry over.
 */
#include <gtest/gtest.h>
#include "platform/input.h"

TEST(Input, PressedLastsOneFrameHeldLastsUntilRelease) {
    ScriptedInput s;
    s.next_frame(0.016f);
    s.key(KEY_E);
    s.click(MOUSE_RIGHT);
    EXPECT_TRUE(is_key_pressed(KEY_E));
    EXPECT_TRUE(is_key_down(KEY_E));
    EXPECT_TRUE(is_mouse_pressed(MOUSE_RIGHT));
    EXPECT_EQ(last_key_pressed(), KEY_E);

    s.next_frame(0.016f);
    s.key(KEY_E);  // still held: not a new press
    EXPECT_FALSE(is_key_pressed(KEY_E));
    EXPECT_TRUE(is_key_down(KEY_E));
    EXPECT_FALSE(is_mouse_pressed(MOUSE_RIGHT));
    // No second click was fed: the button stays down until unclick.
    EXPECT_TRUE(is_mouse_down(MOUSE_RIGHT));

    s.next_frame(0.016f);
    s.unkey(KEY_E);
    s.unclick(MOUSE_RIGHT);
    EXPECT_FALSE(is_key_down(KEY_E));
    EXPECT_TRUE(is_mouse_released(MOUSE_RIGHT));
    EXPECT_FALSE(is_mouse_down(MOUSE_RIGHT));
    // Three steps of 0.016 s add up to 0.048; the tolerance absorbs float rounding.
    EXPECT_NEAR(time_since_start(), 0.048, 1e-6);
    EXPECT_FLOAT_EQ(frame_time(), 0.016f);
}

TEST(Input, KeysOfBothPagesHaveTheirOwnSlots) {
    ScriptedInput s;
    s.next_frame(0.01f);
    s.key(KEY_LEFT_SHIFT);
    s.key(KEY_F12);
    EXPECT_TRUE(is_key_down(KEY_LEFT_SHIFT));
    EXPECT_TRUE(is_key_down(KEY_F12));
    EXPECT_FALSE(is_key_down(KEY_RIGHT_SHIFT));
    // The mask gives 0xE1, so slots picked by low byte alone would report the held shift here.
    EXPECT_FALSE(is_key_down(uint16_t(0xFFE1 & 0xFF)));  // the same low byte in the ASCII page
    EXPECT_FALSE(is_key_down(0x1234));                     // no slot at all
    EXPECT_FALSE(is_mouse_down(7));
}

TEST(Input, WheelTypedTextAndMotionAreThisFrameOnly) {
    ScriptedInput s;
    s.next_frame(0.01f);
    s.scroll(1);
    s.scroll(-3);
    s.type(U"hé");
    s.move_mouse(100, 50);
    // Scrolls within a frame add up: 1 - 3 = -2.
    EXPECT_FLOAT_EQ(mouse_wheel(), -2);
    EXPECT_EQ(typed_chars(), U"hé");
    EXPECT_FLOAT_EQ(mouse_x(), 100);
    EXPECT_FLOAT_EQ(current_input().mouse_dx, 100);
    s.next_frame(0.01f);
    EXPECT_FLOAT_EQ(mouse_wheel(), 0);
    EXPECT_TRUE(typed_chars().empty());
    EXPECT_FLOAT_EQ(mouse_x(), 100);  // the position stays
    EXPECT_FLOAT_EQ(current_input().mouse_dx, 0);
}
