#include "presence/presence.h"

std::optional<PresenceHandle> start_presence(int64_t) { return std::nullopt; }
void stop_presence(PresenceHandle&, double) {}
