/*
 * Matches names exactly, case included; an unlisted, nonempty name counts as visible.
 */
#include "platform/video_driver.h"

bool video_driver_shows_windows(std::string_view driver) {
    for (std::string_view unseen : {"offscreen", "dummy", "evdev"})
        if (driver == unseen) return false;
    return !driver.empty();
}
