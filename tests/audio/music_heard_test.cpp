// What the music sounds like: the chords, the melody, the echo and the
// random bells found in the rendered samples by their spectra, against the
// tracks' chord tables, arpeggios, echo delays and seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "audio/music_tracks.h"

namespace {

constexpr double RATE = 44100.0;  // samples per second

// Equal temperament from A4 = 440 Hz.
double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Power of frequency f in samples [from, to) of a channel, Hann windowed
// (a single-bin DFT).
double power_at(const MonoBuffer& b, double from_s, double to_s, double f) {
    const size_t a = size_t(from_s * RATE), z = std::min(b.size(), size_t(to_s * RATE));
    const double n = double(z - a);
    // Unit phasors turned one sample on: the tone's and the window's.
    const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * f / RATE);
    const std::complex<double> window_turn = std::polar(1.0, 2.0 * std::numbers::pi / n);
    std::complex<double> tone = 1.0, window = 1.0, sum = 0.0;
    for (size_t i = a; i < z; ++i, tone *= turn, window *= window_turn)
        sum += double(b[i]) * (0.5 - 0.5 * window.real()) * tone;
    return std::norm(sum) / (n * n);
}

// The most power within a twentieth of a semitone of note n (the pads are
// detuned by a few thousandths).
double note_power(const MonoBuffer& b, double from_s, double to_s, int n) {
    double most = 0;
    for (double detune : {-0.003, -0.0015, 0.0, 0.0015, 0.003})
        most = std::max(most, power_at(b, from_s, to_s, note_hz(n) * (1.0 + detune)));
    return most;
}

// The notes among [lo, hi] whose power over the window is at least a
// hundredth of the strongest one's (notes outside the chord stay below a
// thousandth: only the window's leakage reaches them).
std::vector<int> notes_heard(const MonoBuffer& b, double from_s, double to_s, int lo, int hi) {
    std::vector<double> p;
    double top = 0;
    for (int n = lo; n <= hi; ++n) top = std::max(top, p.emplace_back(note_power(b, from_s, to_s, n)));
    std::vector<int> out;
    for (int n = lo; n <= hi; ++n)
        if (p[size_t(n - lo)] >= 0.01 * top) out.push_back(n);
    return out;
}

// The note among [lo, hi] whose power grows most from the window just
// before `at` to the window just after it: the note that starts there.
int note_starting(const MonoBuffer& b, double at, double span, int lo, int hi) {
    int best = lo;
    double most = -1e30;
    for (int n = lo; n <= hi; ++n) {
        const double f = note_hz(n);
        const double grow = power_at(b, at + 0.005, at + span, f) - power_at(b, at - span, at - 0.005, f);
        if (grow > most) most = grow, best = n;
    }
    return best;
}

// Each track rendered once for all the tests here.
const StereoBuffer& rendered(int track) {
    static std::map<int, StereoBuffer> tracks;
    auto it = tracks.find(track);
    if (it == tracks.end()) it = tracks.emplace(track, render_music_track(track)).first;
    return it->second;
}

}  // namespace

TEST(MusicHeard, ScoreTrackChordsAreTheirRootsThirdsAndFifths) {
    // Track 9: base D3 (50), chords of 6 beats of 0.79 s on roots 0, -4, -2,
    // -5, 0, -2; thirds major on the third and fifth chords (C, D), minor on
    // the others (Dm, B-flat m, Am, Cm). The pad holds root, third and fifth
    // while the arpeggio stays above A3, so the notes from a semitone below
    // the root to a semitone above the fifth hold exactly the chord.
    const StereoBuffer& t = rendered(9);
    const double chord_s = 6 * 0.79;
    const int roots[6] = {50, 46, 48, 45, 50, 48};
    const bool major[6] = {false, false, true, false, true, false};
    for (int c = 0; c < 6; ++c) {
        const int r = roots[c];
        const std::vector<int> want = {r, r + (major[c] ? 4 : 3), r + 7};
        for (const MonoBuffer* ch : {&t.left, &t.right})
            EXPECT_EQ(notes_heard(*ch, c * chord_s + 1.2, c * chord_s + 4.4, r - 1, r + 8), want)
                << "chord " << c << (ch == &t.left ? " left" : " right");
    }
}

TEST(MusicHeard, ChordTrackChordsAreItsTable) {
    // Track 6: Cm, A-flat, B-flat, G, eight seconds and a half each
    // (8 x 1.05 s); the pad holds the three notes, the arpeggio plays them
    // an octave or two up.
    const StereoBuffer& t = rendered(6);
    const double chord_s = 8 * 1.05;
    const std::vector<int> chords[4] = {{48, 51, 55}, {44, 48, 51}, {46, 50, 53}, {43, 47, 50}};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(notes_heard(t.left, c * chord_s + 1.5, c * chord_s + 7.5, chords[c][0] - 1, chords[c][2] + 1),
                  chords[c])
            << "chord " << c;
}

TEST(MusicHeard, ScoreTrackArpeggioPlaysItsNotesOnTheHalfBeats) {
    // Track 9's arpeggio, a step every 0.395 s: note (2c + k) mod 8 of
    // 0, 7, 12, 10, 3, 5, 2, -5 over D4 (62), a fourth higher (67) on the
    // fourth chord. The steps of chords 1 to 3, past the opening where the
    // first pads swell in under the folded tail.
    const StereoBuffer& t = rendered(9);
    const int arpeggio[8] = {0, 7, 12, 10, 3, 5, 2, -5};
    const double chord_s = 6 * 0.79, step_s = 0.395;
    for (int c : {1, 2, 3})
        for (int k = 0; k < 8; ++k) {
            const int want = arpeggio[(2 * c + k) % 8] + (c == 3 ? 67 : 62);
            EXPECT_EQ(note_starting(t.left, c * chord_s + k * step_s, 0.36, 52, 84), want)
                << "chord " << c << " step " << k;
        }
}

TEST(MusicHeard, ScoreTrackEchoRepeatsEachPluckAfterItsDelay) {
    // Track 9's echo: 0.78 beat on the left, 0.93 on the right, beats of
    // 0.79 s: 27,174 and 32,400 samples. A pluck (decaying at 5.6 per
    // second) has faded to a thirtieth when its echo, at 0.3 of its level,
    // comes in: the pluck's note grows sharply right at the delay. Steps of
    // the second chord whose note is not one the pad holds (B-flat minor:
    // B-flat, D-flat, F and their octaves) so that nothing else sounds it.
    const StereoBuffer& t = rendered(9);
    const int arpeggio[8] = {0, 7, 12, 10, 3, 5, 2, -5};
    const double chord_s = 6 * 0.79, step_s = 0.395, span = 0.045;
    int checked = 0;
    for (int k = 0; k < 8; ++k) {
        const int note = arpeggio[(2 + k) % 8] + 62;
        if ((note - 46) % 12 == 0 || (note - 49) % 12 == 0 || (note - 53) % 12 == 0) continue;
        ++checked;
        const double f = note_hz(note), at = chord_s + k * step_s;
        for (const auto& [ch, delay] : {std::pair{&t.left, 27174}, std::pair{&t.right, 32400}}) {
            const double echo = at + delay / RATE;
            const double before = power_at(*ch, echo - span, echo - 0.003, f);
            const double after = power_at(*ch, echo + 0.003, echo + span, f);
            EXPECT_GT(after, 2.0 * before) << "step " << k << (ch == &t.left ? " left" : " right");
        }
    }
    EXPECT_GE(checked, 5);
}

TEST(MusicHeard, HollowVigilBellsFollowTheirSeed) {
    // Track 1's bells are drawn from a generator started at
    // 0x93BDB49B89D7A35B: a note of eight, an amplitude, whether a second
    // bell a fifth up follows, then a wait of 2.2 to 5.5 s. The draws are
    // redone here from the generator's definition; another seed rings other
    // notes at other times.
    const StereoBuffer& t = rendered(1);
    uint64_t state = 0x93BDB49B89D7A35BULL;
    auto step = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    };
    const double notes[8] = {293.66, 349.23, 392.0, 440.0, 466.16, 587.33, 698.46, 261.63};
    int bells = 0;
    for (double at = 2.0; at < 47.0; ++bells) {
        const double note = notes[(step() >> 33) % 8];
        step();  // the amplitude's draw
        step();  // whether the fifth follows
        const double wait = 2.2 + 3.3 * double(step() >> 40) / 16777216.0;
        // The note of the eight that grows most right as the bell strikes.
        double best = 0, most = -1e30;
        for (double n : notes) {
            double grow = 0;
            for (const MonoBuffer* ch : {&t.left, &t.right})
                grow += power_at(*ch, at + 0.005, at + 0.3, n) - power_at(*ch, at - 0.3, at - 0.005, n);
            if (grow > most) most = grow, best = n;
        }
        EXPECT_EQ(best, note) << "bell " << bells << " at " << at << " s";
        at += wait;
    }
    EXPECT_GE(bells, 8);
}
