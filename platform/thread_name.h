// Names the calling thread for debuggers and system tools.
#pragma once

// Sets the calling thread's name; names longer than the system allows are cut
// (Linux keeps 15 bytes). Failures are ignored: the name is only a label.
void set_current_thread_name(const char* name);
