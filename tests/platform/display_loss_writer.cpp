// A display client whose first word after its server ended is a write, as
// when Xlib's write loses the race with the server's close (the socket polled
// writable, then closed): it connects, makes the game's display-loss ending
// its own, says "ready", and once told (a line on standard input, sent after
// the server is gone) writes a NoOp request to the connection itself, then
// waits for the server's answer. Exits 1 through that ending; 3 when it
// outlived both; 2 without a display.
#include <X11/Xlib.h>
#include <unistd.h>
#include <cstdio>
#include "platform/display_loss.h"

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    end_game_on_display_loss();
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    const unsigned char no_op[4] = {127, 0, 1, 0};  // opcode, unused, length 1 (words, little-endian)
    ssize_t written = write(ConnectionNumber(display), no_op, sizeof no_op);
    std::fprintf(stderr, "writer: the write returned %zd\n", written);
    XSync(display, False);
    std::printf("the write and the wait went through\n");
    return 3;
}
