// Contexts that share the window's GL objects, for the drawing layer's own
// threads that build objects (programs) while the drawing thread goes on.
// Not for game code. One backend: the window shell (sdl_window.cpp).
#pragma once

namespace gl_contexts {

// Made on the drawing thread, whose own context stays current; null without
// a window or when the driver refuses one.
void* create_shared();
// Takes the context on the calling thread; false when it cannot be taken.
bool make_current(void* context);
// The calling thread lets go of whatever context it holds.
void release_current();
// On the drawing thread, once no thread holds the context.
void destroy(void* context);

}  // namespace gl_contexts
