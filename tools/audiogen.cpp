// audiogen: synthesises the game's sound effects and music from small text recipes.
//
//   audiogen sound <recipe> <output.wav|output.ogg>
//   audiogen song  <recipe> <output.ogg>
//
// A sound recipe is a list of layers (an oscillator with a pitch glide and an
// envelope) mixed together. A song recipe names a tempo, a chord progression, a scale
// and a seed; the tool writes bass, pad, arpeggio, drums and a seeded melody over it.
// Everything is computed from the recipe alone with the tool's own generator, so the
// same recipe always gives the same bytes.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Thrown for recipe, encoding and file errors; main prints the message and exits with 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The tool's own generator, so that the output never depends on the C library.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        // 32-bit arithmetic wraps modulo 2^32, and the low bits of such a generator have short
        // periods, so next returns only the top 24 bits.
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // 24 bits divided by 2^24 give [0, 1): next() = 2^23 gives 0.5.
    double unit() { return next() / double(1u << 24); }  // [0, 1)
    // n of 0 or 1 gives 0 without a draw, so a single choice does not advance the sequence.
    int below(int n) { return n <= 1 ? 0 : int(next() % std::uint32_t(n)); }

private:
    std::uint32_t state_;
};

// ---------------------------------------------------------------------------
// Recipes: "name value" lines or "name key=value key=value ..." lines.

struct Line {
    std::string name;
    std::vector<std::string> words;
    std::map<std::string, std::string> keys;
    // The 1-based source line, used in error messages.
    int number = 0;
};

std::vector<Line> read_recipe(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw Failure("cannot open recipe " + path);
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Everything after a '#' is dropped, and a line left blank is skipped.
        if (auto hash = text.find('#'); hash != std::string::npos)
            text.erase(hash);
        std::istringstream words(text);
        Line line;
        line.number = number;
        if (!(words >> line.name))
            continue;
        for (std::string word; words >> word;) {
            // Splits at the first '=', so a=b=c stores key a with value b=c; a repeated key keeps
            // its last value.
            auto eq = word.find('=');
            if (eq == std::string::npos)
                line.words.push_back(word);
            else
                line.keys[word.substr(0, eq)] = word.substr(eq + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

double to_number(const std::string& text, const std::string& what, int line) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must parse: 1.5 passes, while 1.5s, an empty text, inf and nan fail.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw Failure("line " + std::to_string(line) + ": " + what + " is not a number: '" + text + "'");
    return value;
}

double key_or(const Line& line, const std::string& key, double fallback) {
    auto it = line.keys.find(key);
    // A missing key gives the fallback; a present key that is not a number throws rather than
    // falling back.
    return it == line.keys.end() ? fallback : to_number(it->second, key, line.number);
}

// ---------------------------------------------------------------------------
// Oscillators and voices.

enum class Wave { Sine, Triangle, Square, Saw, Noise };

Wave parse_wave(const std::string& name, int line) {
    static const std::map<std::string, Wave> waves = {
        {"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square},
        {"saw", Wave::Saw}, {"noise", Wave::Noise}};
    auto it = waves.find(name);
    if (it == waves.end())
        throw Failure("line " + std::to_string(line) + ": unknown wave '" + name + "'");
    return it->second;
}

double wave_value(Wave wave, double phase, Lcg& noise) {
    // Only the fractional part counts, so phase 2.25 acts as 0.25.
    phase -= std::floor(phase);
    switch (wave) {
    case Wave::Sine: return std::sin(2 * Pi * phase);
    // The triangle is -1 at phase 0, 1 at 0.5 and back to -1 at 1.
    case Wave::Triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case Wave::Square: return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw: return 2 * phase - 1;
    // Noise ignores the phase and draws from the note's own generator.
    case Wave::Noise: return noise.unit() * 2 - 1;
    }
    return 0;
}

// Note settings in seconds, hertz and linear gain; voice_from can set every field from a recipe
// key.
struct Voice {
    Wave wave = Wave::Sine;
    double freq = 440, glide_to = 0;  // glide_to 0: no glide
    double attack = 0.005, decay = 0.2, sustain = 0.0, release = 0.05;
    double gain = 0.5, lowpass = 0;   // lowpass 0: off
    double vibrato = 0;               // depth in semitones, 5 Hz
};

// Renders one note of `length` seconds (release added after it) into `out` from `start`.
void render_note(std::vector<float>& out, int rate, double start, double length, const Voice& v,
                 std::uint32_t seed) {
    Lcg noise(seed);
    // The first sample is start*rate truncated; a negative start counts as 0.
    const auto first = std::size_t(std::max(0.0, start * rate));
    const double total = length + v.release;
    // The note covers its length plus the release: 0.1 s + 0.05 s at 22050 Hz is 3307 samples.
    const auto count = std::size_t(total * rate);
    // Grows the buffer with silence when the note runs past its end; notes are added into what is
    // already there.
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    double phase = 0, filtered = 0;
    // One-pole low-pass with alpha = 1 - e^(-2π·lowpass/rate); alpha 1 passes the wave through
    // unchanged.
    const double alpha = v.lowpass > 0 ? 1 - std::exp(-2 * Pi * v.lowpass / rate) : 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        double env;
        // The envelope rises linearly over attack, then decays exponentially from 1 toward sustain
        // with time constant decay.
        if (t < v.attack)
            env = t / v.attack;
        else if (t < length)
            env = v.sustain + (1 - v.sustain) * std::exp(-(t - v.attack) / std::max(v.decay, 1e-4));
        else {
            // The release starts from the level reached at the end of length and falls linearly to
            // 0 over release: with attack 0.005, decay 0.2 and sustain 0, a 0.1 s note releases
            // from e^-0.475 ≈ 0.62.
            const double held = v.sustain + (1 - v.sustain) * std::exp(-(length - v.attack) / std::max(v.decay, 1e-4));
            env = held * std::max(0.0, 1 - (t - length) / std::max(v.release, 1e-4));
        }
        double freq = v.freq;
        // The glide is exponential over the note's length and then holds: 440 Hz gliding to 220 Hz
        // is about 311 Hz halfway.
        if (v.glide_to > 0)
            freq = v.freq * std::pow(v.glide_to / v.freq, std::min(1.0, t / std::max(length, 1e-4)));
        if (v.vibrato > 0)
            freq *= std::pow(2.0, v.vibrato * std::sin(2 * Pi * 5 * t) / 12);
        // Phase accumulates per sample, so glides and vibrato change the pitch without jumps in
        // the wave.
        phase += freq / rate;
        double s = wave_value(v.wave, phase, noise);
        filtered += alpha * (s - filtered);
        out[first + i] += float(filtered * env * v.gain);
    }
}

// Starts from base and replaces each field whose key the line gives.
Voice voice_from(const Line& line, const Voice& base) {
    Voice v = base;
    if (auto it = line.keys.find("wave"); it != line.keys.end())
        v.wave = parse_wave(it->second, line.number);
    v.freq = key_or(line, "freq", v.freq);
    v.glide_to = key_or(line, "to", v.glide_to);
    // Attack is kept at least 1e-4 so t / attack never divides by zero; release is kept
    // non-negative.
    v.attack = std::max(1e-4, key_or(line, "attack", v.attack));
    v.decay = key_or(line, "decay", v.decay);
    v.sustain = key_or(line, "sustain", v.sustain);
    v.release = std::max(0.0, key_or(line, "release", v.release));
    v.gain = key_or(line, "gain", v.gain);
    v.lowpass = key_or(line, "lowpass", v.lowpass);
    v.vibrato = key_or(line, "vibrato", v.vibrato);
    return v;
}

// ---------------------------------------------------------------------------
// Sound effects.

struct Rendered {
    // Sample rate in hertz; a sound recipe can change it, and a song takes its own.
    int rate = 22050;
    std::vector<float> samples;
};

Rendered render_sound(const std::vector<Line>& recipe) {
    Rendered r;
    int layer = 0;
    for (const Line& line : recipe) {
        // A rate line affects only the layers after it, because each layer is rendered as soon as
        // it is read.
        if (line.name == "rate") {
            if (line.words.size() != 1)
                throw Failure("line " + std::to_string(line.number) + ": rate takes one value");
            r.rate = int(to_number(line.words[0], "rate", line.number));
            if (r.rate < 8000 || r.rate > 48000)
                throw Failure("line " + std::to_string(line.number) + ": rate out of range");
        } else if (line.name == "layer") {
            Voice v = voice_from(line, Voice{});
            const double delay = key_or(line, "delay", 0);
            const double length = key_or(line, "len", 0.1);
            // Length must lie in (0, 30] and delay in [0, 30] seconds.
            if (length <= 0 || length > 30 || delay < 0 || delay > 30)
                throw Failure("line " + std::to_string(line.number) + ": len or delay out of range");
            // Each layer seeds its noise from a fixed base plus its index, so layers differ and a
            // rerun repeats exactly.
            render_note(r.samples, r.rate, delay, length, v, 0x51ED + std::uint32_t(layer++));
        } else {
            throw Failure("line " + std::to_string(line.number) + ": unknown entry '" + line.name + "'");
        }
    }
    // Only layers produce samples, so a recipe of rate lines alone fails here.
    if (r.samples.empty())
        throw Failure("the recipe has no layer");
    return r;
}

// ---------------------------------------------------------------------------
// Songs.

double midi_freq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

int pitch_class(const std::string& name, std::size_t& used, int line) {
    // Semitones above C for each letter, in alphabetical order.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        throw Failure("line " + std::to_string(line) + ": bad note name '" + name + "'");
    int pc = base[name[0] - 'A'];
    used = 1;
    // A sharp or flat adds or removes one semitone, and used reports how many characters the name
    // took: Bb gives 10 with used 2, and Cb wraps from -1 to 11.
    if (name.size() > 1 && name[1] == '#') { ++pc; used = 2; }
    else if (name.size() > 1 && name[1] == 'b') { --pc; used = 2; }
    return (pc + 12) % 12;
}

struct Chord {
    int root = 0;                 // pitch class
    std::vector<int> intervals;   // from the root
};

Chord parse_chord(const std::string& name, int line) {
    std::size_t used = 0;
    Chord c;
    c.root = pitch_class(name, used, line);
    std::string rest = name.substr(used);
    bool minor = false;
    // A leading 'm' makes the third minor, 3 semitones instead of 4: Am gives root 9 with
    // intervals 0, 3, 7.
    if (!rest.empty() && rest[0] == 'm') { minor = true; rest.erase(0, 1); }
    c.intervals = {0, minor ? 3 : 4, 7};
    // A 7 suffix adds the tone 10 semitones up and maj7 the one 11 up; any other suffix fails, so
    // C7 gives 0, 4, 7, 10.
    if (rest == "7")
        c.intervals.push_back(minor ? 10 : 10);
    else if (rest == "maj7")
        c.intervals.push_back(11);
    else if (!rest.empty())
        throw Failure("line " + std::to_string(line) + ": bad chord '" + name + "'");
    return c;
}

// Settings for render_song; parts missing from instruments are not played.
struct Song {
    int rate = 22050;
    double tempo = 100;
    std::uint32_t seed = 1;
    int repeats = 4;
    std::vector<Chord> progression;
    int scale_root = 0;
    std::vector<int> scale{0, 2, 4, 5, 7, 9, 11};
    std::map<std::string, Voice> instruments;
    std::map<std::string, int> octaves;
    bool drums = true;
    double swing = 0;
};

Song read_song(const std::vector<Line>& recipe) {
    Song s;
    for (const Line& line : recipe) {
        // Reads the line's single value as a number, and fails when there are none or several.
        auto one = [&](const char* what) {
            if (line.words.size() != 1)
                throw Failure("line " + std::to_string(line.number) + ": " + what + " takes one value");
            return to_number(line.words[0], what, line.number);
        };
        // For single-value settings a later line overrides an earlier one, while progression lines
        // append chords.
        if (line.name == "rate") s.rate = int(one("rate"));
        else if (line.name == "tempo") s.tempo = one("tempo");
        else if (line.name == "seed") s.seed = std::uint32_t(one("seed"));
        else if (line.name == "repeats") s.repeats = int(one("repeats"));
        else if (line.name == "drums") s.drums = one("drums") != 0;
        else if (line.name == "progression") {
            for (const auto& w : line.words)
                s.progression.push_back(parse_chord(w, line.number));
        } else if (line.name == "scale") {
            if (line.words.size() != 2)
                throw Failure("line " + std::to_string(line.number) + ": scale takes a root and major|minor|pentatonic");
            std::size_t used = 0;
            s.scale_root = pitch_class(line.words[0], used, line.number);
            if (line.words[1] == "major") s.scale = {0, 2, 4, 5, 7, 9, 11};
            else if (line.words[1] == "minor") s.scale = {0, 2, 3, 5, 7, 8, 10};
            else if (line.words[1] == "pentatonic") s.scale = {0, 2, 4, 7, 9};
            else throw Failure("line " + std::to_string(line.number) + ": unknown scale '" + line.words[1] + "'");
        } else if (line.name == "instrument") {
            if (line.words.size() != 1)
                throw Failure("line " + std::to_string(line.number) + ": instrument takes a part name");
            const std::string& part = line.words[0];
            if (part != "bass" && part != "pad" && part != "arp" && part != "lead")
                throw Failure("line " + std::to_string(line.number) + ": unknown part '" + part + "'");
            s.instruments[part] = voice_from(line, Voice{});
            // Every instrument line also sets an octave, 4 by default, so octaves has a key for
            // each part in instruments.
            s.octaves[part] = int(key_or(line, "octave", 4));
        } else {
            throw Failure("line " + std::to_string(line.number) + ": unknown entry '" + line.name + "'");
        }
    }
    // Ranges are checked after all lines are read, so the order of the lines does not matter for
    // them.
    if (s.rate < 8000 || s.rate > 48000 || s.tempo < 40 || s.tempo > 240 || s.repeats < 1 || s.repeats > 16)
        throw Failure("rate, tempo or repeats out of range");
    if (s.progression.empty())
        throw Failure("the song has no progression");
    return s;
}

// The note of scale degree `degree` (may be negative or beyond one octave) in `octave`.
int scale_note(const Song& s, int degree, int octave) {
    const int n = int(s.scale.size());
    // Floor division, so negative degrees fall into lower octaves: in a 7-note scale, degree -1
    // gives oct -1 and step 6.
    int oct = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    int step = degree - oct * n;
    // Octave 4 maps to 12*5 = 60 before the scale is added: in C major, degree 9 in octave 0 gives
    // oct 1, step 2 and note 12*2 + 4 = 28.
    return 12 * (octave + 1 + oct) + s.scale_root + s.scale[std::size_t(step)];
}

bool is_chord_tone(const Chord& c, int note) {
    // The remainder is 0 for every multiple of 12, negative ones included, so any octave of a
    // chord tone matches.
    for (int i : c.intervals)
        if ((note - c.root - i) % 12 == 0)
            return true;
    return false;
}

// One phrase of melody: per beat slot (eighths), a scale degree or no note.
struct Phrase {
    std::vector<int> degrees;   // -1000: rest
    std::vector<int> lengths;   // in eighths
};

Phrase compose_phrase(const Song& s, Lcg& rng, int bars) {
    // Each rhythm fills one bar of eight eighths, for example 3+1+2+2.
    static const std::vector<std::vector<int>> rhythms = {
        {2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4}, {4, 2, 2}, {1, 1, 2, 4}, {2, 2, 4}, {6, 2}};
    Phrase p;
    // One scale length up is one octave above degree 0.
    int degree = int(s.scale.size());  // start around the middle of the range
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = s.progression[std::size_t(bar) % s.progression.size()];
        const auto& rhythm = rhythms[std::size_t(rng.below(int(rhythms.size())))];
        int slot = 0;
        for (int len : rhythm) {
            // Notes that start at eighth 0 or 4 fall on beats 1 and 3; a rhythm such as 3+1+2+2
            // has no note starting at 4.
            const bool strong = slot == 0 || slot == 4;
            // Only weak slots rest, about 12% of the time, and a rest still takes its slot length.
            if (!strong && rng.unit() < 0.12) {
                p.degrees.push_back(-1000);
            } else {
                // Steps by -2 to +2 degrees and stays within degrees 2 to 2n+2 of an n-note scale.
                int move = rng.below(5) - 2;
                degree = std::clamp(degree + move, 2, int(s.scale.size()) * 2 + 2);
                if (strong) {
                    // Land strong beats on a chord tone, searching outward.
                    for (int d = 0; d < 4; ++d) {
                        // At d = 0 both tests check the current degree; if no degree within 3
                        // steps is a chord tone, the degree is kept.
                        if (is_chord_tone(chord, scale_note(s, degree + d, 0))) { degree += d; break; }
                        if (is_chord_tone(chord, scale_note(s, degree - d, 0))) { degree -= d; break; }
                    }
                }
                p.degrees.push_back(degree);
            }
            // Lengths and degrees stay index-aligned, rests included.
            p.lengths.push_back(len);
            slot += len;
        }
    }
    return p;
}

Rendered render_song(const Song& s) {
    Rendered r;
    r.rate = s.rate;
    Lcg rng(s.seed);
    // At tempo 120 a beat is 0.5 s and an eighth is 0.25 s.
    const double beat = 60.0 / s.tempo;
    const double eighth = beat / 2;
    // A pass has at least four bars, so a two-chord progression is played twice in each phrase.
    const int bars_per_pass = int(std::max<std::size_t>(s.progression.size(), 4));
    // A A B A over the progression, repeated.
    const Phrase a = compose_phrase(s, rng, bars_per_pass);
    // Both phrases are composed before any rendering, so the generator's draws depend only on the
    // recipe.
    const Phrase b = compose_phrase(s, rng, bars_per_pass);
    const std::vector<const Phrase*> form = {&a, &a, &b, &a};
    // Every rendered note takes the next seed, so noise differs per note but is the same on every
    // run.
    std::uint32_t note_seed = 1;

    auto part = [&](const char* name) -> const Voice* {
        auto it = s.instruments.find(name);
        return it == s.instruments.end() ? nullptr : &it->second;
    };
    // at() cannot fail here: it is called only for parts found in instruments, and read_song sets
    // both maps together.
    auto octave = [&](const char* name) { return s.octaves.at(name); };

    double t = 0;
    for (int rep = 0; rep < s.repeats; ++rep) {
        for (const Phrase* phrase : form) {
            const double phrase_start = t;
            for (int bar = 0; bar < bars_per_pass; ++bar) {
                const Chord& chord = s.progression[std::size_t(bar) % s.progression.size()];
                const double bar_start = phrase_start + bar * 4 * beat;
                if (const Voice* v = part("bass")) {
                    Voice n = *v;
                    const int root = 12 * (octave("bass") + 1) + chord.root;
                    n.freq = midi_freq(root);
                    render_note(r.samples, r.rate, bar_start, beat * 1.8, n, note_seed++);
                    // The second bass note, on beat 3, is the octave in even bars and the fifth in
                    // odd bars.
                    n.freq = midi_freq(root + (bar % 2 ? 7 : 12));
                    render_note(r.samples, r.rate, bar_start + 2 * beat, beat * 1.8, n, note_seed++);
                }
                if (const Voice* v = part("pad")) {
                    for (int i : chord.intervals) {
                        Voice n = *v;
                        n.freq = midi_freq(12 * (octave("pad") + 1) + chord.root + i);
                        render_note(r.samples, r.rate, bar_start, 4 * beat, n, note_seed++);
                    }
                }
                if (const Voice* v = part("arp")) {
                    for (int k = 0; k < 8; ++k) {
                        Voice n = *v;
                        const auto idx = std::size_t(k) % chord.intervals.size();
                        // The arpeggio walks the chord tones in eighths and goes up an octave on
                        // every second pass through them: for a triad, eighths 3 to 5 (counting
                        // from 0) are an octave higher.
                        const int up = (k / int(chord.intervals.size())) % 2 ? 12 : 0;
                        n.freq = midi_freq(12 * (octave("arp") + 1) + chord.root + chord.intervals[idx] + up);
                        render_note(r.samples, r.rate, bar_start + k * eighth, eighth * 0.8, n, note_seed++);
                    }
                }
                if (s.drums) {
                    // Fields in Voice order: wave, freq, glide_to, attack, decay, sustain,
                    // release, gain, lowpass, vibrato; the kick glides from 120 Hz down to 45 Hz.
                    Voice kick{Wave::Sine, 120, 45, 0.001, 0.08, 0, 0.02, 0.55, 0, 0};
                    Voice snare{Wave::Noise, 1, 0, 0.001, 0.06, 0, 0.03, 0.22, 4200, 0};
                    Voice hat{Wave::Noise, 1, 0, 0.001, 0.015, 0, 0.01, 0.06, 0, 0};
                    // Kick on beats 1 and 3, snare on beats 2 and 4.
                    for (int k = 0; k < 4; ++k) {
                        const double at = bar_start + k * beat;
                        if (k % 2 == 0)
                            render_note(r.samples, r.rate, at, 0.18, kick, note_seed++);
                        else
                            render_note(r.samples, r.rate, at, 0.14, snare, note_seed++);
                    }
                    for (int k = 0; k < 8; ++k)
                        render_note(r.samples, r.rate, bar_start + k * eighth, 0.04, hat, note_seed++);
                }
            }
            if (const Voice* v = part("lead")) {
                double at = phrase_start;
                for (std::size_t i = 0; i < phrase->degrees.size(); ++i) {
                    const double len = phrase->lengths[i] * eighth;
                    if (phrase->degrees[i] != -1000) {
                        Voice n = *v;
                        // Melody degrees start one scale length up, so rendering an octave lower
                        // starts the melody in the lead's own octave.
                        n.freq = midi_freq(scale_note(s, phrase->degrees[i], octave("lead") - 1));
                        render_note(r.samples, r.rate, at, len * 0.9, n, note_seed++);
                    }
                    at += len;
                }
            }
            // The next phrase starts after exactly bars_per_pass bars, however far the note tails
            // reach.
            t = phrase_start + bars_per_pass * 4 * beat;
        }
    }
    // Cut to whole bars so that the song loops cleanly, with a short fade at each end.
    r.samples.resize(std::size_t(t * r.rate), 0.0f);
    // The fade lasts rate / 50 samples, which is 20 ms or 441 samples at 22050 Hz, but never more
    // than a quarter of the song.
    const std::size_t fade = std::min<std::size_t>(r.samples.size() / 4, std::size_t(r.rate / 50));
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(fade);
        r.samples[i] *= g;
        // Both ends are scaled by the same ramp, rising from 0 at the start and falling to 0 at
        // the end.
        r.samples[r.samples.size() - 1 - i] *= g;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Output.

// Soft limit to [-1, 1] so that loud layers never wrap.
std::vector<std::int16_t> to_pcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    // tanh keeps every value inside ±32000: a sample of 1.0 becomes about 24371.
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::tanh(double(samples[i])) * 32000.0));
    return pcm;
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    // Little-endian, as RIFF requires.
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back((unsigned char)v);
    out.push_back((unsigned char)(v >> 8));
}

std::vector<unsigned char> encode_wav(const Rendered& r) {
    const auto pcm = to_pcm16(r.samples);
    std::vector<unsigned char> out;
    const auto data_size = std::uint32_t(pcm.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after these 8 bytes: the remaining 36 header bytes plus the
    // data.
    put_u32(out, 36 + data_size);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_u32(out, 16);
    put_u16(out, 1);   // PCM
    put_u16(out, 1);   // mono
    put_u32(out, std::uint32_t(r.rate));
    // Byte rate and block align for mono 16-bit: 2 bytes per sample.
    put_u32(out, std::uint32_t(r.rate * 2));
    put_u16(out, 2);
    put_u16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_u32(out, data_size);
    for (std::int16_t s : pcm)
        put_u16(out, std::uint16_t(s));
    return out;
}

std::vector<unsigned char> encode_ogg(const Rendered& r, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Mono VBR at the given quality; on refusal only the info needs clearing, because nothing else
    // has been set up yet.
    if (vorbis_encode_init_vbr(&info, 1, r.rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw Failure("the Vorbis encoder refused the settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "lexorb audiogen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4C58);  // a fixed serial number keeps the bytes reproducible

    std::vector<unsigned char> out;
    auto append_page = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // The three header packets are flushed to their own pages before any audio packet goes in.
    while (ogg_stream_flush(&stream, &page) != 0)
        append_page(page);

    const std::size_t chunk = 4096;
    std::size_t pos = 0;
    bool done = false;
    while (!done) {
        // At most 4096 samples go in per pass; once all are fed, n is 0, and writing 0 samples
        // marks the end of the stream.
        const std::size_t n = std::min(chunk, r.samples.size() - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (std::size_t i = 0; i < n; ++i)
                buffer[0][i] = float(std::tanh(double(r.samples[pos + i])) * 0.98);
            vorbis_analysis_wrote(&dsp, int(n));
            pos += n;
        }
        // Each finished block is analysed, packed and paged out, and the outer loop ends once the
        // page carrying end-of-stream has been appended.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append_page(page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
    }
    // Cleanup runs in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Written beside the target and renamed, so a failed run never leaves half a file.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        throw Failure("cannot write " + temp);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A failed write or close removes the temporary file before throwing.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        throw Failure("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw Failure("cannot rename " + temp + " to " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 for any failure, 0 on success.
    if (argc != 4) {
        std::fprintf(stderr, "usage: audiogen sound <recipe> <out.wav|out.ogg>\n"
                             "       audiogen song <recipe> <out.ogg>\n");
        return 2;
    }
    const std::string mode = argv[1], recipe_path = argv[2], out = argv[3];
    try {
        const auto recipe = read_recipe(recipe_path);
        Rendered rendered;
        if (mode == "sound")
            rendered = render_sound(recipe);
        else if (mode == "song")
            rendered = render_song(read_song(recipe));
        else
            throw Failure("unknown mode '" + mode + "'");
        // The extension alone picks the format, and songs get a lower Vorbis quality than sounds.
        if (ends_with(out, ".wav"))
            write_file(out, encode_wav(rendered));
        else if (ends_with(out, ".ogg"))
            write_file(out, encode_ogg(rendered, mode == "song" ? 0.2f : 0.4f));
        else
            throw Failure("the output must end in .wav or .ogg: " + out);
    } catch (const std::exception& e) {
        // Every message names the recipe path, even for output errors.
        std::fprintf(stderr, "audiogen: %s: %s\n", recipe_path.c_str(), e.what());
        return 1;
    }
    return 0;
}
