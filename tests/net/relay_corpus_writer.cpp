// Writes a kept corpus file of the relay_fuzz target with the game's own line
// writers: `relay_corpus_writer <file>`. A host makes a lobby, two players
// join (one over loopback, one from a public address), and all of them send
// full state lines, voice frames of a tone and leave, as the game's session
// sends them: each hello with the stand-in and then proven ("PF ? HI ? 1
// <hello>", the sender's own attempt value in place of the second "?"), a
// copy of it and an older attempt's, each member line with its key ("M ?
// <line>"); then the lines a forger would send with the members' addresses
// (no key, a made-up key, a hello without an attempt, a made-up attempt). The record
// format is relay_fuzz.cpp's: sender byte, time step byte, 2-byte length, datagram.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "net/protocol_lines.h"
#include "net/voice_line.h"
#include "platform/files.h"

namespace {

enum Sender : uint8_t { HOST = 4, LOOPBACK_JOINER = 5, PUBLIC_JOINER = 1 };

void add(std::string& out, uint8_t sender, uint8_t step, const std::string& datagram) {
    out += char(sender);
    out += char(step);
    out += char(datagram.size() & 0xFF);
    out += char(datagram.size() >> 8);
    out += datagram;
}

StateLine state_of(uint8_t id, const char* name, float t) {
    StateLine s;
    s.id = id;
    s.name = name;
    s.x = 40.5f + t;
    s.z = 12.25f - t;
    s.height = 0.5f;
    s.yaw = 3.1f;
    s.depth = id;
    s.in_village = id == 0;
    s.attack = 0.4f;
    s.health = 87.5f;
    s.weapon = 2;
    s.max_health = 120;
    s.guard = 1;
    s.dodge = 0.2f;
    s.spell = 3;
    s.cast_clock = 0.25f;
    s.origin_x = 40;
    s.origin_z = 12;
    s.angle = -1.5f;
    s.target_x = 44;
    s.target_z = 8;
    return s;
}

// A hello as the session sends it: with the stand-in, then with the proof
// it was asked for, then that again (a copy on the way).
void add_hello(std::string& out, uint8_t sender, uint8_t step, const std::string& hello, int attempt = 1) {
    const std::string attempted = "HI ? " + std::to_string(attempt) + " " + hello;
    add(out, sender, step, std::string("PF ") + std::string(PROOF_STAND_IN) + " " + attempted);
    add(out, sender, 0, "PF ? " + attempted);
    add(out, sender, 1, "PF ? " + attempted);
}

// A member's line with its key.
void add_member(std::string& out, uint8_t sender, uint8_t step, const std::string& line) {
    add(out, sender, step, "M ? " + line);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: relay_corpus_writer <file>\n");
        return 2;
    }
    std::string out;
    add_hello(out, HOST, 0, write_make_line(77, "abcdef"));
    add_hello(out, LOOPBACK_JOINER, 1, write_join_line("ABCDEF"));
    add_hello(out, PUBLIC_JOINER, 1, write_join_line("abcdef"));
    std::vector<int16_t> tone(VOICE_FRAME_SAMPLES);
    int32_t index = 0;
    for (int frame = 0; frame < 2; ++frame) {
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(9000 * std::sin(0.07 * double(i + frame * tone.size())));
        add_member(out, HOST, 1, write_state_line(state_of(0, "Grim_Wood", float(frame))));
        add_member(out, LOOPBACK_JOINER, 0, write_state_line(state_of(1, "Ash", float(frame))));
        add_member(out, PUBLIC_JOINER, 0, write_state_line(state_of(2, "Emile_3", float(frame))));
        add_member(out, HOST, 0, write_voice_line(0, encode_voice_packet(tone, index)));
        add_member(out, PUBLIC_JOINER, 0, "KA");
    }
    // What a forger can send with the members' addresses.
    add(out, HOST, 0, "LV");
    add(out, LOOPBACK_JOINER, 0, write_join_line("ZZZZZZ"));
    add(out, PUBLIC_JOINER, 0, write_state_line(state_of(2, "Dumbass", 0)));
    add(out, PUBLIC_JOINER, 0, "M AAAAAAAAAAAAA LV");
    add(out, LOOPBACK_JOINER, 0, write_make_line(5));
    add(out, PUBLIC_JOINER, 0, "PF ? HI ABCDEFGHJKLMN 1 " + write_join_line("ABCDEF"));
    add_hello(out, LOOPBACK_JOINER, 3, write_join_line("ABCDEF"), 2);  // a reconnect
    add(out, LOOPBACK_JOINER, 1, "PF ? HI ? 1 " + write_join_line("ABCDEF"));  // a copy of the older attempt
    add_member(out, PUBLIC_JOINER, 2, "LV");
    add_member(out, LOOPBACK_JOINER, 50, write_state_line(state_of(1, "Ash", 5)));
    if (!write_file_replacing(argv[1], out)) return 1;
    std::printf("%zu bytes written to %s\n", out.size(), argv[1]);
    return 0;
}
