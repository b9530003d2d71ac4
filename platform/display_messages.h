// The display libraries' own lines. SDL links libwayland-client, which writes
// its complaints straight to standard error: with XDG_RUNTIME_DIR not set,
// SDL's mere look for a Wayland compositor printed "error: XDG_RUNTIME_DIR is
// invalid or not set in the environment." before the game said, in its own
// words, that no display could be opened. The window shell calls this before
// it starts SDL's video.
#pragma once

// Makes libwayland-client's log lines details (platform/details.h) for the
// rest of the process. Nothing where the library is not there.
void route_display_system_messages();
