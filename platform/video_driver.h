// Which of SDL's video drivers put the game's window where the player sees
// it. SDL goes on without a display it can reach (gone, never there, a wrong
// DISPLAY) by taking a driver that draws into memory; the window opens, the
// game runs, and nobody ever sees it. The window shell refuses those drivers
// unless SDL_VIDEODRIVER names one.
#pragma once
#include <string_view>

// False for SDL's drivers that show nothing ("offscreen", "dummy" and its
// "evdev" input variant) and for no driver at all.
bool video_driver_shows_windows(std::string_view driver);
