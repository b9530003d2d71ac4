#include "net/net_session.h"

namespace {
NetOpenResult not_available() {
    return NetOpenResult{std::nullopt, "Can't reach the multiplayer server."};
}
}  // namespace

NetOpenResult host_on_pc(const std::string&, uint64_t) { return not_available(); }
NetOpenResult host_online_lobby(const std::string&, uint64_t) { return not_available(); }
NetOpenResult join_by_code(const std::string&, const std::string&) { return not_available(); }

std::string_view strip_join_prefix(std::string_view text) {
    constexpr std::string_view prefix = "join:";
    if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
    return text;
}

void poll_net_session(NetSession&, float, WorldState&) {}
void send_lobby_leave(NetSession&) {}
