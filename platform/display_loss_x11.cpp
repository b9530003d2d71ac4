#include "platform/display_loss.h"

#include <signal.h>
#include <unistd.h>

// The one Xlib call, declared as <X11/Xlib.h> declares it: that header's
// names (Font, Window, Status, None...) would clash with the game's in a
// batch of this library's files (cmake/OrvekUnity.cmake).
extern "C" {
struct _XDisplay;
using XIOErrorHandler = int (*)(_XDisplay*);
XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler handler);
}

namespace {

// Called by Xlib on the thread whose request found the connection gone; it
// must not return (Xlib would exit()).
int end_now(_XDisplay*) {
    static const char LINE[] = "window: the display went away; the game ends\n";
    ssize_t written = write(STDERR_FILENO, LINE, sizeof LINE - 1);
    (void)written;  // nothing more to do when even that fails
    _exit(DISPLAY_LOST_EXIT_STATUS);
}

}  // namespace

void end_game_on_display_loss() {
    // A request written after the server closed the connection, before any
    // read found it closed, raises SIGPIPE, which would end the game with
    // status 141 and not a word. Ignored, the write fails and Xlib calls the
    // handler like a read would.
    ::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(end_now);
}
