// Four scripted party members against a running relay: the host opens a
// lobby, three join it, and every member's state line must reach the three
// others. Usage: relay_script_client HOST PORT [TITLE]; with a TITLE, every
// member must get the relay's announcement of that title after its code or
// id. Exits 0 when all went right.
#include <cstdio>
#include <string>
#include <vector>

#include "hello_attempt.h"
#include "net/protocol_lines.h"
#include "platform/text.h"
#include "platform/udp_socket.h"

namespace {

struct Member {
    UdpSocket socket;
    std::string name;
    std::string key;  // given with "CODE" or "OK"
    HelloAttempt attempt;
};

// The next line from the relay; one keyed with the member's key ("M <key>
// <line>", as the relay sends every line to an admitted member) as <line>.
std::string receive(Member& m, const UdpAddress& relay) {
    char buffer[2048];
    for (int tries = 0; tries < 8; ++tries) {
        auto got = udp_receive(m.socket, buffer, sizeof buffer);
        if (!got) return {};
        if (!(got->from == relay)) continue;
        std::string line(buffer, got->size);
        const std::string keyed = m.key.empty() ? std::string() : write_member_line(m.key, "");
        if (!keyed.empty() && line.rfind(keyed, 0) == 0) line.erase(0, keyed.size());
        return line;
    }
    return {};
}

// A hello as the game's session sends it: with the stand-in, then again
// with the proof the relay asks for. The answer, its attempt and its key
// (the last field) taken off.
std::string hello(Member& m, const UdpAddress& relay, const std::string& line) {
    udp_send(m.socket, relay, m.attempt.hello(line));
    std::string answer = receive(m, relay);
    m.attempt.strip(answer);
    if (answer.rfind("PF ", 0) == 0) {
        udp_send(m.socket, relay, m.attempt.hello(line, answer.substr(3)));
        answer = receive(m, relay);
        m.attempt.strip(answer);
    }
    const size_t space = answer.rfind(' ');
    if (space != std::string::npos && is_member_key_text(answer.substr(space + 1))) {
        m.key = answer.substr(space + 1);
        answer.resize(space);
    }
    return answer;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "relay_script_client: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return fail("usage: relay_script_client HOST PORT [TITLE]");
    const std::string title = argc == 4 ? argv[3] : "";
    const auto port = parse_u32(argv[2]);
    if (!port || *port == 0 || *port > 65535) return fail("bad port");
    const auto relay = resolve_udp_address(argv[1], uint16_t(*port));
    if (!relay) return fail("bad host");
    auto announced = [&](Member& m) -> bool {
        if (title.empty()) return true;
        const auto a = read_announcement_line(receive(m, *relay));
        return a && a->title == title;
    };

    std::vector<Member> members;
    for (const char* name : {"Hostess", "Wren", "Ash_7", "Rowan"}) {
        std::string error;
        auto s = udp_open(udp_ipv4(127, 0, 0, 1, 0), error);
        if (!s) return fail(error);
        // Every wait is for an answer that comes at once; the long time-out
        // only spares a loaded machine's slow turns from failing the run.
        udp_set_receive_timeout(*s, 20000);
        members.push_back(Member{*s, name, {}, {}});
    }
    const std::string code_line = hello(members[0], *relay, write_make_line(4242));
    if (code_line.rfind("CODE ", 0) != 0) return fail("no code: " + code_line);
    const std::string code = code_line.substr(5);
    if (!announced(members[0])) return fail("no announcement for the host");
    for (size_t i = 1; i < members.size(); ++i) {
        const std::string ok = hello(members[i], *relay, write_join_line(code));
        if (ok != write_ok_line(uint8_t(i), 4242)) return fail("join " + std::to_string(i) + ": " + ok);
        if (!announced(members[i])) return fail("no announcement for member " + std::to_string(i));
    }
    for (size_t i = 0; i < members.size(); ++i) {
        StateLine s;
        s.id = uint8_t(i);
        s.name = members[i].name;
        s.x = float(i);
        udp_send(members[i].socket, *relay, write_member_line(members[i].key, write_state_line(s)));
        for (size_t k = 0; k < members.size(); ++k) {
            if (k == i) continue;
            const std::string line = receive(members[k], *relay);
            const auto read = read_state_line(line, uint8_t(k));
            if (!read || read->id != i || read->name != members[i].name || read->x != float(i))
                return fail("member " + std::to_string(k) + " got: " + line);
        }
    }
    for (auto& m : members) {
        udp_send(m.socket, *relay, write_member_line(m.key, "KA"));
        if (receive(m, *relay) != "KA") return fail("no keep-alive answer");
        udp_close(m.socket);
    }
    std::puts("four members exchanged state lines");
    return 0;
}
