// Composes the game's two songs at build time with its own instrument voices
// and writes them as Ogg Vorbis files:
//   compose_songs <hide.ogg> <space.ogg>
// "Hide" is the title music: a slow D minor round of strings over a pad with
// a soft lead. "Space II" is a drifting A minor piece of long pads, high
// plucks and a tonal lead under a long echo. Both are loops.
#include <vorbis/vorbisenc.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "audio/voices.h"

namespace {

// One buffer per channel, 44,100 samples a second. Both must have the same length, since write_ogg
// takes its count from left and reads right at the same indices.
struct Song {
    MonoBuffer left, right;
};

// Equal temperament around MIDI 69 = 440 Hz, so 12 steps double the pitch: 57 gives 220 Hz.
float note_hz(int midi) { return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f); }

// Runs forward in place, so b[i - delay] already holds earlier echoes and the repeats feed back: a
// gain of 0.28 gives 0.28, then about 0.078, then 0.022. Running backward would leave a single
// repeat.
void echo(MonoBuffer& b, size_t delay, float gain) {
    for (size_t i = delay; i < b.size(); ++i) b[i] += gain * b[i - delay];
}

// Mixes whatever rings past the loop point into the start, so the seam carries the tails over,
// then cuts to the loop length. The part past the loop must be no longer than the loop itself, or
// its end is lost.
void fold(MonoBuffer& b, size_t loop) {
    for (size_t j = loop; j < b.size(); ++j) b[j - loop] += b[j];
    b.resize(loop);
}

// One peak serves both channels, which keeps their balance. The tiny starting peak avoids dividing
// by zero on silence.
void normalise(Song& s, float peak_wanted) {
    float peak = 1e-6f;
    for (float x : s.left) peak = std::max(peak, std::abs(x));
    for (float x : s.right) peak = std::max(peak, std::abs(x));
    for (float& x : s.left) x *= peak_wanted / peak;
    for (float& x : s.right) x *= peak_wanted / peak;
}

// "Hide": 8 bars of 4 s; chords Dm Bb F C Dm Gm Bb A.
Song compose_hide() {
    const float bar = 4.0f;
    const int bars = 8;
    const size_t loop = size_t(bar * bars * 44100.0f);
    // Room for sound that outlasts the loop: the last bar starts at 28 s and its bass pad is asked
    // for 4.6 s, past the 32 s end.
    const size_t tail = 5 * 44100;
    const int chords[bars][3] = {{50, 53, 57}, {46, 50, 53}, {41, 45, 48}, {48, 52, 55},
                                 {50, 53, 57}, {43, 46, 50}, {46, 50, 53}, {45, 49, 52}};
    // The lead: one note a beat-pair, a rest where 0.
    const int melody[bars][4] = {{69, 0, 72, 74}, {74, 72, 70, 0}, {69, 0, 65, 67}, {67, 64, 0, 60},
                                 {62, 65, 69, 0}, {70, 69, 67, 65}, {65, 67, 69, 70}, {69, 0, 73, 0}};
    Song s;
    MonoBuffer* channels[2] = {&s.left, &s.right};
    for (int ch = 0; ch < 2; ++ch) {
        MonoBuffer& b = *channels[ch];
        b.assign(loop + tail, 0.0f);
        uint64_t noise = 0x5EEDF00DCAFE1234ULL + uint64_t(ch) * 0x9E3779B97F4A7C15ULL;
        // Opposite signs detune the channels away from each other, which widens the pad.
        const float detune = ch == 0 ? -0.002f : 0.002f;
        for (int k = 0; k < bars; ++k) {
            const float t = bar * float(k);
            const int* c = chords[k];
            synth_pad_note(b, t, bar * 1.15f, note_hz(c[0] - 12), 0.07f, detune);
            for (int i = 0; i < 3; ++i) synth_pad_note(b, t, bar * 1.1f, note_hz(c[i]), 0.025f, detune * float(i + 1));
            // A round of strings: eight eighths a bar, the two channels a step apart.
            const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int j = 0; j < 8; ++j) {
                // In bar 0 at j = 0, left takes 50 + 12 = 62 and right, one pattern step on, 53 +
                // 12 = 65. The fifth eighth jumps one more octave.
                const int note = c[pattern[(j + ch) % 8]] + 12 + (j == 4 ? 12 : 0);
                synth_noisy_pluck_voice(b, t + 0.5f * float(j), note_hz(note), j % 2 ? 0.06f : 0.09f, 0.9f, 0.7f,
                                        noise);
            }
            for (int j = 0; j < 4; ++j)
                if (melody[k][j])
                    synth_tonal_voice(b, t + 1.0f * float(j), 1.3f, note_hz(melody[k][j]), ch == 0 ? 0.07f : 0.055f,
                                      1);
            synth_percussive_voice(b, t, 0.12f, ch);
        }
        // Delays of about 0.375 s and 0.475 s. The echo must come before fold, so that repeats of
        // the last bar reach the tail and wrap round to the start.
        echo(b, ch == 0 ? 16538 : 20948, 0.28f);
        fold(b, loop);
    }
    // Comes last because echo and fold both add samples and can raise the peak.
    normalise(s, 0.85f);
    return s;
}

// "Space II": four chords of 8 s, long pads, a high pluck sky and a lead.
Song compose_space() {
    const float chord_len = 8.0f;
    const int chords_n = 4;
    const size_t loop = size_t(chord_len * chords_n * 44100.0f);
    const size_t tail = 8 * 44100;
    const float chords[chords_n][4] = {{110.0f, 261.63f, 329.63f, 392.0f},
                                       {87.31f, 220.0f, 261.63f, 329.63f},
                                       {98.0f, 246.94f, 293.66f, 392.0f},
                                       {82.41f, 207.65f, 246.94f, 329.63f}};
    const int lead[chords_n][3] = {{76, 74, 72}, {72, 71, 69}, {71, 74, 79}, {76, 0, 71}};
    Song s;
    MonoBuffer* channels[2] = {&s.left, &s.right};
    for (int ch = 0; ch < 2; ++ch) {
        MonoBuffer& b = *channels[ch];
        b.assign(loop + tail, 0.0f);
        // No draw depends on ch, so both channels get the same notes and times and differ in level
        // and delay. Keep it so when adding draws.
        uint64_t sky = 0x0DDBA11C0FFEE042ULL;  // the same sky in both channels
        const float detune = ch == 0 ? -0.003f : 0.003f;
        for (int k = 0; k < chords_n; ++k) {
            const float t = chord_len * float(k);
            for (int i = 0; i < 4; ++i)
                synth_pad_note(b, t, chord_len * 1.25f, chords[k][i], i == 0 ? 0.06f : 0.022f, detune * float(i + 1));
            for (float p = t + 0.25f; p < t + chord_len - 0.3f;) {
                sky = step_random(sky);
                // Picks from the three upper chord notes, never the bass at index 0. The octave
                // test looks at the next random step without storing it, so the pan below comes
                // from that same step.
                const float note = chords[k][1 + random_int_of(sky) % 3] * (random_unit_of(step_random(sky)) < 0.5f ? 2.0f : 4.0f);
                sky = step_random(sky);
                const float pan = random_unit_of(sky);
                // Pan 0 weights left 0.4 and right 1.0, pan 1 the reverse; the two weights add up
                // to 1.4.
                synth_pluck_note(b, p, note, 0.035f * (ch == 0 ? 0.4f + 0.6f * pan : 1.0f - 0.6f * pan), 1.8f, 0.25f);
                sky = step_random(sky);
                p += 0.5f + 0.5f * float(random_int_of(sky) % 3);
            }
            // Notes start 0.5, 3.0 and 5.5 s into the chord and are asked for 2.4 s, so the last
            // ends at 7.9 s, before the next chord.
            for (int j = 0; j < 3; ++j)
                if (lead[k][j])
                    synth_tonal_voice(b, t + 0.5f + 2.5f * float(j), 2.4f, note_hz(lead[k][j]),
                                      ch == 0 ? 0.06f : 0.07f, 0);
        }
        echo(b, ch == 0 ? 26460 : 33075, 0.4f);
        fold(b, loop);
    }
    normalise(s, 0.8f);
    return s;
}

// Ogg Vorbis, stereo 44,100 Hz, quality 0.3, a fixed stream serial so that
// every build makes the same bytes.
bool write_ogg(const Song& s, const char* path, int serial) {
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "compose_songs: cannot write %s\n", path);
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, 44100, 0.3f) != 0) {
        std::fprintf(stderr, "compose_songs: the Vorbis encoder refused its settings\n");
        std::fclose(out);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "orvek compose_songs");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    ogg_packet op, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &op, &comm, &code);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    bool ok = true;
    // Flush forces the three headers out even on part-filled pages, because Vorbis audio must
    // begin on a fresh page.
    while (ogg_stream_flush(&os, &og) != 0) {
        ok &= std::fwrite(og.header, 1, size_t(og.header_len), out) == size_t(og.header_len);
        ok &= std::fwrite(og.body, 1, size_t(og.body_len), out) == size_t(og.body_len);
    }
    const size_t block = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min(block, s.left.size() - pos);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input has ended. It then releases
            // its last packets, and the final page carries the end mark that stops the outer loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = s.left[pos + i];
                buf[1][i] = s.right[pos + i];
            }
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        // The encoder buffers input, so one write may yield no block or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    ok &= std::fwrite(og.header, 1, size_t(og.header_len), out) == size_t(og.header_len);
                    ok &= std::fwrite(og.body, 1, size_t(og.body_len), out) == size_t(og.body_len);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The block and DSP state go before vi, which the DSP state points to.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Closing flushes buffered data, so a full disk may only show up here.
    ok &= std::fclose(out) == 0;
    if (!ok) std::fprintf(stderr, "compose_songs: writing %s failed\n", path);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compose_songs <hide.ogg> <space.ogg>\n");
        return 2;
    }
    bool ok = write_ogg(compose_hide(), argv[1], 0x4869);
    // Using &= still writes the second song when the first has failed.
    ok &= write_ogg(compose_space(), argv[2], 0x5332);
    return ok ? 0 : 1;
}
