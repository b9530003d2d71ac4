// No libwayland-client on this system: nothing to route.
#include "platform/display_messages.h"

void route_display_system_messages() {}
