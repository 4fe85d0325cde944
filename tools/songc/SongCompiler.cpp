/*
 * Turns the text of a song into the bytes of a Standard MIDI File. Building a Compiler parses the
 * text into parts, named sections and a play order. write() then walks that order, has render()
 * turn each section line into timed events for its part, and packs one conductor track plus one
 * track per part. Settings such as the tempo, meter and division are read when writing, so they
 * may stand anywhere among the top-level statements, but a part must be declared before a section
 * line uses it, and a section before a play line names it. Bad input throws a Failure, which
 * compileSong turns into a false return with the line and message.
 */
#include "tools/songc/SongCompiler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace {

// An instrument: the settings of one "part" statement, over the defaults here. It becomes one MIDI
// track on its own channel. With an empty style its lines hold notes, with a style they hold chord
// symbols.
struct Part {
    std::string name;
    int channel = 0;
    int program = -1; // not sent
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int velocity = 90;
    // Places the root of a chord symbol; written notes carry their own octave and do not use it.
    int octave = 4;
    // Percentage of a note's length that sounds before its note-off.
    int gate = 92;
    std::string style; // empty: notes
    // Fraction of a whole note per step of pulse, arp and bass8, so 8 means eighths. It need not
    // be a power of two.
    int step = 8;
};

// One "PART: ..." line inside a section. It stays as raw tokens until render(), so note and bar
// errors surface only for sections that are played, and number lets them still point at the source
// line.
struct Line {
    int number = 0;
    std::string part;
    std::vector<std::string> tokens;
};

// Lines of one part within a section follow each other in time, while lines of different parts
// sound together.
struct Section {
    std::string name;
    std::vector<Line> lines;
};

// A channel message at an absolute tick; the delta times of the file are worked out only after
// sorting.
struct Event {
    std::uint32_t tick = 0;
    int order = 0; // at one tick: note-offs, then controls, then note-ons
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    // Count of data bytes to write: 2 sends data1 and data2, 1 sends data1 alone, as a program
    // change needs.
    int twoBytes = 1;
};

class Failure {
public:
    Failure(int line, std::string message) : error{line, std::move(message)} {}
    SongError error;
};

// The whole text must be a number inside low..high, both ends included. stoi stops quietly at the
// first odd character, so "12x" gives 12 with used at 2, and comparing used with the length
// rejects it. Empty, non-numeric and overflowing text makes stoi throw, which ends in the same
// Failure.
int parseInt(const std::string& text, int low, int high, int line, const char* what) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < low || value > high) {
        throw Failure(line, std::string("bad ") + what + " '" + text + "' (" + std::to_string(low) +
                                ".." + std::to_string(high) + ")");
    }
    return value;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Note numbers of the percussion names accepted wherever a pitch is.
const std::map<std::string, int>& drumNotes() {
    static const std::map<std::string, int> notes = {
        {"kick", 36},  {"rim", 37},    {"snare", 38}, {"clap", 39},    {"tom4", 41},
        {"hat", 42},   {"tom3", 45},   {"ohat", 46},  {"tom2", 48},    {"crash", 49},
        {"tom1", 50},  {"ride", 51},   {"tamb", 54},  {"cowbell", 56}, {"bongo", 60},
        {"conga", 63}, {"shaker", 70}, {"wood", 76},  {"tri", 81},
    };
    return notes;
}

// One pitch: c4, f#5, bb3, n38 or a drum name. -1 for a rest.
int parsePitch(const std::string& text, int line) {
    if (text == "r") {
        return -1;
    }
    // Drum names go first because some begin with a note letter: "clap" or "bongo" would otherwise
    // be read as c or b with a bad octave.
    const auto drum = drumNotes().find(text);
    if (drum != drumNotes().end()) {
        return drum->second;
    }
    if (text.size() >= 2 && text[0] == 'n' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        return parseInt(text.substr(1), 0, 127, line, "note number");
    }
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (text.empty() || text[0] < 'a' || text[0] > 'g') {
        throw Failure(line, "bad note '" + text + "'");
    }
    int semitone = kSemitones[text[0] - 'a'];
    std::size_t at = 1;
    // The first letter is already taken, so a 'b' here is a flat: "bb3" is 11 - 1 = 10, then 12 *
    // 4 + 10 = 58. Several signs add up.
    while (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        semitone += text[at] == '#' ? 1 : -1;
        ++at;
    }
    const int octave = parseInt(text.substr(at), -1, 9, line, "octave");
    // Octave -1 starts at note 0, so c4 is 12 * 5 + 0 = 60 and f#5 is 12 * 6 + 6 = 78.
    const int note = 12 * (octave + 1) + semitone;
    // An accidental can leave the range at either end: g#9 gives 128, and cb-1 gives -1, which
    // callers would take for a rest.
    if (note < 0 || note > 127) {
        throw Failure(line, "note out of range '" + text + "'");
    }
    return note;
}

// A duration: 1 2 4 8 16 32, then '.' (dotted) or 't' (triplet).
std::uint32_t parseDuration(const std::string& text, std::uint32_t division, int line) {
    std::size_t at = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    const int value = parseInt(text.substr(0, at), 1, 32, line, "duration");
    // A power of two has a single bit set, so value & (value - 1) is zero for 8 but not for 6.
    if ((value & (value - 1)) != 0) {
        throw Failure(line, "bad duration '" + text + "'");
    }
    // With 480 ticks to the quarter, "8" is 1920 / 8 = 240, "8." is 360 and "8t" is 160. Integer
    // division drops fractions, so a division that does not divide evenly gives short notes and
    // the bar check in render() then fails: at 100, thirty-two "32" notes make 384 ticks, not 400.
    std::uint32_t ticks = 4 * division / std::uint32_t(value);
    const std::string suffix = text.substr(at);
    if (suffix == ".") {
        ticks = ticks * 3 / 2;
    } else if (suffix == "t") {
        ticks = ticks * 2 / 3;
    } else if (!suffix.empty()) {
        throw Failure(line, "bad duration '" + text + "'");
    }
    if (ticks == 0) {
        throw Failure(line, "duration too short '" + text + "'");
    }
    return ticks;
}

// Semitones of a chord quality, from the root.
std::vector<int> chordIntervals(const std::string& quality, int line) {
    // The empty quality is a plain major triad, so "C" needs no suffix. Values above 12, such as
    // 14, lie beyond the octave.
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},     {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},  {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},       {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},      {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},
        {"9", {0, 4, 7, 10, 14}}, {"m9", {0, 3, 7, 10, 14}},
        {"add9", {0, 4, 7, 14}},
    };
    const auto found = qualities.find(quality);
    if (found == qualities.end()) {
        throw Failure(line, "unknown chord quality '" + quality + "'");
    }
    return found->second;
}

// Splits "(c4" into "(" "c4" and "e4)*2" into "e4" ")*2", so groups can be written tight.
std::vector<std::string> splitGroups(const std::vector<std::string>& tokens) {
    std::vector<std::string> out;
    for (std::string token : tokens) {
        // Peels one bracket per turn, so "((c4" gives "(" "(" "c4". A lone "(" is left for the
        // push below.
        while (token.size() > 1 && token[0] == '(') {
            out.emplace_back("(");
            token.erase(0, 1);
        }
        const std::size_t close = token.find(')');
        // A token that already starts with ')' stays whole, which keeps the count attached to its
        // bracket for expandRepeats().
        if (close != std::string::npos && close > 0) {
            out.push_back(token.substr(0, close));
            out.push_back(token.substr(close));
        } else {
            out.push_back(token);
        }
    }
    return out;
}

// Expands ( ... )*N groups.
std::vector<std::string> expandRepeats(const std::vector<std::string>& tokens, std::size_t& at,
                                       bool inner, int line) {
    std::vector<std::string> out;
    while (at < tokens.size()) {
        const std::string& token = tokens[at++];
        if (token == "(") {
            // The nested call moves the shared index past the group and returns only after taking
            // a closing token, so tokens[at - 1] is that token. From "(" "c4" "e4" ")*2" comes c4
            // e4 c4 e4. Inner groups are expanded first, so nested counts multiply.
            std::vector<std::string> group = expandRepeats(tokens, at, true, line);
            const std::string& close = tokens[at - 1];
            const int times =
                close.size() > 2 ? parseInt(close.substr(2), 1, 64, line, "repeat") : 1;
            for (int i = 0; i < times; ++i) {
                out.insert(out.end(), group.begin(), group.end());
            }
        } else if (token == ")" || token.rfind(")*", 0) == 0) {
            if (!inner) {
                throw Failure(line, "')' without '('");
            }
            return out;
        } else {
            out.push_back(token);
        }
    }
    if (inner) {
        throw Failure(line, "'(' without ')'");
    }
    return out;
}

// Holds the parsed song. The constructor parses and may throw, so write() works on a song whose
// section, part and play names have been resolved.
class Compiler {
public:
    explicit Compiler(const std::string& text) { parse(text); }

    std::vector<std::uint8_t> write();

private:
    void parse(const std::string& text);
    void parsePart(const std::vector<std::string>& words, int line);
    void render(const Part& part, const Line& line, std::uint32_t start, std::uint32_t& end,
                std::vector<Event>& events) const;
    void note(const Part& part, std::uint32_t tick, std::uint32_t length, int pitch, int velocity,
              std::vector<Event>& events) const;
    int accent(const Part& part, std::uint32_t tick, std::uint32_t sectionStart) const;

    std::string m_title = "Song";
    int m_tempo = 120;
    int m_beats = 4;
    int m_beatUnit = 4;
    // Ticks per quarter note, the unit of all times here.
    std::uint32_t m_division = 480;
    std::vector<Part> m_parts;
    std::vector<Section> m_sections;
    // Section names with their repeat counts, in playing order; further play lines append to it.
    std::vector<std::pair<std::string, int>> m_order;
    // Start tick of the section pass being rendered. write() sets it before calling render(), and
    // note() measures accents from it.
    mutable std::uint32_t m_sectionStart = 0;
};

void Compiler::parsePart(const std::vector<std::string>& words, int line) {
    // "part NAME" is two words and each setting adds two, so a valid line has an even count.
    if (words.size() < 2 || words.size() % 2 != 0) {
        throw Failure(line, "part NAME then settings in pairs");
    }
    Part part;
    part.name = words[1];
    bool channel = false;
    for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        if (key == "channel") {
            part.channel = parseInt(value, 0, 15, line, "channel");
            channel = true;
        } else if (key == "program") {
            part.program = parseInt(value, 0, 127, line, "program");
        } else if (key == "volume") {
            part.volume = parseInt(value, 0, 127, line, "volume");
        } else if (key == "pan") {
            part.pan = parseInt(value, 0, 127, line, "pan");
        } else if (key == "reverb") {
            part.reverb = parseInt(value, 0, 127, line, "reverb");
        } else if (key == "chorus") {
            part.chorus = parseInt(value, 0, 127, line, "chorus");
        } else if (key == "velocity") {
            part.velocity = parseInt(value, 1, 127, line, "velocity");
        } else if (key == "octave") {
            part.octave = parseInt(value, 0, 8, line, "octave");
        } else if (key == "gate") {
            part.gate = parseInt(value, 10, 100, line, "gate");
        } else if (key == "step") {
            part.step = parseInt(value, 1, 32, line, "step");
        } else if (key == "style") {
            static const char* const kStyles[] = {"block", "pulse", "arp",  "oompah",
                                                  "waltz", "root",  "bass", "bass8"};
            if (std::find(std::begin(kStyles), std::end(kStyles), value) == std::end(kStyles)) {
                throw Failure(line, "unknown style '" + value + "'");
            }
            part.style = value;
        } else {
            throw Failure(line, "unknown part setting '" + key + "'");
        }
    }
    if (!channel) {
        throw Failure(line, "part " + part.name + " has no channel");
    }
    // Names key the event lists in write(), and a channel holds one program and one set of
    // controls, so two parts sharing either would mix.
    for (const Part& other : m_parts) {
        if (other.name == part.name || other.channel == part.channel) {
            throw Failure(line, "part " + part.name + " repeats a name or channel");
        }
    }
    m_parts.push_back(part);
}

void Compiler::parse(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    Section* section = nullptr;
    while (std::getline(in, raw)) {
        ++number;
        // '#' starts a comment only at the start of a word: f#5 is a note.
        std::size_t hash = raw.find('#');
        while (hash != std::string::npos && hash > 0 &&
               !std::isspace(static_cast<unsigned char>(raw[hash - 1]))) {
            hash = raw.find('#', hash + 1);
        }
        const std::string content = hash == std::string::npos ? raw : raw.substr(0, hash);
        const std::vector<std::string> words = splitWords(content);
        if (words.empty()) {
            continue;
        }
        const std::string& head = words[0];
        // Inside a section only part lines and "end" are accepted, so a top-level statement there
        // is an error and sections cannot nest.
        if (section != nullptr) {
            if (head == "end" && words.size() == 1) {
                section = nullptr;
                continue;
            }
            if (head.back() != ':') {
                throw Failure(number, "expected 'PART:' or 'end' in section " + section->name);
            }
            Line line;
            line.number = number;
            line.part = head.substr(0, head.size() - 1);
            line.tokens.assign(words.begin() + 1, words.end());
            const bool known = std::any_of(m_parts.begin(), m_parts.end(),
                                           [&](const Part& p) { return p.name == line.part; });
            if (!known) {
                throw Failure(number, "unknown part '" + line.part + "'");
            }
            section->lines.push_back(line);
            continue;
        }
        if (head == "title") {
            const std::size_t open = content.find('"');
            const std::size_t close = content.rfind('"');
            // Also catches a single quote mark, where both searches find the same position. Quotes
            // between the first and the last stay in the title.
            if (open == std::string::npos || close <= open) {
                throw Failure(number, "title \"Name\"");
            }
            m_title = content.substr(open + 1, close - open - 1);
        } else if (head == "tempo" && words.size() == 2) {
            m_tempo = parseInt(words[1], 20, 400, number, "tempo");
        } else if (head == "division" && words.size() == 2) {
            m_division = std::uint32_t(parseInt(words[1], 24, 960, number, "division"));
        } else if (head == "meter" && words.size() == 2) {
            const std::size_t slash = words[1].find('/');
            if (slash == std::string::npos) {
                throw Failure(number, "meter N/M");
            }
            m_beats = parseInt(words[1].substr(0, slash), 1, 16, number, "meter");
            m_beatUnit = parseInt(words[1].substr(slash + 1), 2, 8, number, "meter");
            if (m_beatUnit != 2 && m_beatUnit != 4 && m_beatUnit != 8) {
                throw Failure(number, "meter unit must be 2, 4 or 8");
            }
        } else if (head == "part") {
            parsePart(words, number);
        } else if (head == "section" && words.size() == 2) {
            for (const Section& s : m_sections) {
                if (s.name == words[1]) {
                    throw Failure(number, "section " + words[1] + " twice");
                }
            }
            m_sections.push_back(Section{words[1], {}});
            // The pointer into the vector stays valid because no section is added until "end"
            // resets it to null.
            section = &m_sections.back();
        } else if (head == "play" && words.size() >= 2) {
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::size_t star = words[i].find('*');
                const std::string name = words[i].substr(0, star);
                const int times = star == std::string::npos
                                      ? 1
                                      : parseInt(words[i].substr(star + 1), 1, 64, number, "count");
                // Checked here so that write() can use the result of its own search without
                // testing it.
                const bool known = std::any_of(m_sections.begin(), m_sections.end(),
                                               [&](const Section& s) { return s.name == name; });
                if (!known) {
                    throw Failure(number, "unknown section '" + name + "'");
                }
                m_order.emplace_back(name, times);
            }
        } else {
            throw Failure(number, "unknown statement '" + head + "'");
        }
    }
    if (section != nullptr) {
        throw Failure(number, "section " + section->name + " has no 'end'");
    }
    // A play line names only known sections, so a filled order also means that a section exists.
    if (m_parts.empty() || m_order.empty()) {
        throw Failure(0, "a song needs at least one part and a play line");
    }
}

// Extra velocity for notes on strong positions. In 4/4 at 480 ticks a bar is 1920: offset 0 gains
// 10, offset 480 gains 4 and offset 240 gains nothing.
int Compiler::accent(const Part&, std::uint32_t tick, std::uint32_t sectionStart) const {
    const std::uint32_t beat = 4 * m_division / std::uint32_t(m_beatUnit);
    const std::uint32_t bar = beat * std::uint32_t(m_beats);
    const std::uint32_t at = tick - sectionStart;
    if (at % bar == 0) {
        return 10;
    }
    return at % beat == 0 ? 4 : 0;
}

// Adds the note-on and note-off for one pitch. Rests arrive as -1 and are dropped here, while the
// caller still moves time on. Chord notes that a high octave pushes above 127 are left out the
// same way.
void Compiler::note(const Part& part, std::uint32_t tick, std::uint32_t length, int pitch,
                    int velocity, std::vector<Event>& events) const {
    if (pitch < 0 || pitch > 127) {
        return;
    }
    // A quarter of 480 ticks at gate 92 sounds for 441. The minimum of one tick keeps the note-off
    // after its note-on.
    const std::uint32_t sounding =
        std::max<std::uint32_t>(1, length * std::uint32_t(part.gate) / 100);
    // The lower bound matters: in MIDI a note-on with velocity 0 means note-off. Accents add up to
    // 10 and styles take off up to 12, so the sum can leave the range.
    const int v = std::clamp(velocity + accent(part, tick, m_sectionStart), 1, 127);
    const auto channel = std::uint8_t(part.channel);
    events.push_back(
        {tick, 2, std::uint8_t(0x90 | channel), std::uint8_t(pitch), std::uint8_t(v), 2});
    events.push_back({tick + sounding, 0, std::uint8_t(0x80 | channel), std::uint8_t(pitch), 0, 2});
}

// Turns one section line into events from tick start on and returns through end where the line
// stops. Duration and velocity carry over from token to token but begin afresh on each line, as a
// quarter note and the part's own velocity.
void Compiler::render(const Part& part, const Line& line, std::uint32_t start, std::uint32_t& end,
                      std::vector<Event>& events) const {
    std::size_t at = 0;
    const std::vector<std::string> tokens =
        expandRepeats(splitGroups(line.tokens), at, false, line.number);
    const std::uint32_t beat = 4 * m_division / std::uint32_t(m_beatUnit);
    const std::uint32_t bar = beat * std::uint32_t(m_beats);
    std::uint32_t tick = start;
    std::uint32_t duration = m_division;
    int velocity = part.velocity;
    std::uint32_t barStart = start;
    for (const std::string& token : tokens) {
        if (token == "|") {
            // Each '|' must close exactly one full bar, so a leading or doubled bar line fails
            // with 0 ticks. Bar lines inside a repeated group are checked on every pass.
            if (tick - barStart != bar) {
                throw Failure(line.number, "a bar of " + std::to_string(tick - barStart) +
                                               " ticks in part " + part.name + " (a bar is " +
                                               std::to_string(bar) + ")");
            }
            barStart = tick;
            continue;
        }
        if (token.size() > 1 && token[0] == 'v' &&
            std::isdigit(static_cast<unsigned char>(token[1]))) {
            velocity = parseInt(token.substr(1), 1, 127, line.number, "velocity");
            continue;
        }
        // "c4:8" sets eighths for this token and those after it until another ':' appears.
        const std::size_t colon = token.find(':');
        const std::string body = token.substr(0, colon);
        if (colon != std::string::npos) {
            duration = parseDuration(token.substr(colon + 1), m_division, line.number);
        }
        if (part.style.empty() || body == "r") {
            std::size_t from = 0;
            // Notes joined by '+' start together, as in c4+e4+g4. The <= gives an empty last piece
            // after a trailing '+', or an empty body, to parsePitch(), which rejects it instead of
            // passing over it.
            while (from <= body.size()) {
                const std::size_t plus = body.find('+', from);
                const std::string one =
                    body.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
                note(part, tick, duration, parsePitch(one, line.number), velocity, events);
                if (plus == std::string::npos) {
                    break;
                }
                from = plus + 1;
            }
        } else {
            // A chord symbol.
            static const int kRoots[] = {9, 11, 0, 2, 4, 5, 7};
            if (body.empty() || body[0] < 'A' || body[0] > 'G') {
                throw Failure(line.number, "bad chord '" + body + "'");
            }
            int root = kRoots[body[0] - 'A'];
            std::size_t q = 1;
            if (q < body.size() && (body[q] == '#' || body[q] == 'b')) {
                root += body[q] == '#' ? 1 : -1;
                ++q;
            }
            const std::vector<int> intervals = chordIntervals(body.substr(q), line.number);
            // Adding 12 before the remainder keeps a flattened C positive: Cb is -1 and becomes
            // 11. The root stays within the part's octave, so at octave 4 C is 60 and Cb is 71.
            const int base = 12 * (part.octave + 1) + (root + 12) % 12;
            const std::uint32_t stepTicks = 4 * m_division / std::uint32_t(part.step);
            const std::string& style = part.style;
            if (style == "block") {
                for (const int i : intervals) {
                    note(part, tick, duration, base + i, velocity, events);
                }
            } else if (style == "root") {
                note(part, tick, duration, base, velocity, events);
            } else if (style == "pulse" || style == "arp" || style == "bass8") {
                std::vector<int> cycle;
                if (style == "arp") {
                    for (const int i : intervals) {
                        cycle.push_back(i);
                    }
                    cycle.push_back(12);
                    // Comes back down without the root, which the next round supplies. A major
                    // triad gives 0 4 7 12 7 4, then starts again at 0.
                    for (std::size_t k = intervals.size() - 1; k > 0; --k) {
                        cycle.push_back(intervals[k]);
                    }
                }
                int k = 0;
                // Steps count from the start of the chord symbol. With step 8 at 480 ticks a
                // whole-note chord has eight steps of 240. The last one is cut to the time left,
                // so a chord never runs into the next.
                for (std::uint32_t t = 0; t < duration; t += stepTicks, ++k) {
                    const std::uint32_t length = std::min(stepTicks, duration - t);
                    if (style == "pulse") {
                        for (const int i : intervals) {
                            // Every second step is softer, which gives the pulse its swing between
                            // strong and weak.
                            note(part, tick + t, length, base + i, velocity - (k % 2) * 8, events);
                        }
                    } else if (style == "arp") {
                        note(part, tick + t, length, base + cycle[std::size_t(k) % cycle.size()],
                             velocity, events);
                    } else {
                        note(part, tick + t, length, base, velocity - (k % 2) * 10, events);
                    }
                }
            } else {
                // Beat styles: oompah (bass, chord), waltz (bass, chord, chord), bass (root,
                // fifth).
                int k = 0;
                // Beats also count from the chord symbol, not from the bar, so each new chord
                // starts on its bass note. A chord lasting less than one beat has only that bass
                // note.
                for (std::uint32_t t = 0; t < duration; t += beat, ++k) {
                    const std::uint32_t length = std::min(beat, duration - t);
                    // Of every three beats waltz gives the first to the bass, oompah the first of
                    // every two.
                    const int cycle = style == "waltz" ? 3 : 2;
                    if (style == "bass") {
                        note(part, tick + t, length, base + (k % 2 == 0 ? 0 : 7), velocity, events);
                    } else if (k % cycle == 0) {
                        note(part, tick + t, length, base - 12, velocity, events);
                    } else {
                        for (const int i : intervals) {
                            // Chord hits are shortened before the gate applies: a 480-tick beat
                            // becomes 320, and gate 92 leaves 294.
                            note(part, tick + t, length * 2 / 3, base + i, velocity - 12, events);
                        }
                    }
                }
            }
        }
        tick += duration;
    }
    // The closing '|' is optional: if the line ends just after one, nothing is pending, otherwise
    // the last bar must be full.
    if (tick != barStart && tick - barStart != bar) {
        throw Failure(line.number, "the last bar of part " + part.name + " is " +
                                       std::to_string(tick - barStart) + " ticks (a bar is " +
                                       std::to_string(bar) + ")");
    }
    end = tick;
}

// Writes the low bytes of value, highest first, as MIDI files require: 480 in two bytes is 01 E0.
void putBe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

// MIDI variable-length number: seven bits a byte, highest group first, with the top bit set on all
// but the last. 480 splits into 0x60 and 0x03 and is written 83 60. The do-while makes zero one
// byte.
void putVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 0) {
        --n;
        out.push_back(std::uint8_t(groups[n] | (n > 0 ? 0x80 : 0)));
    }
}

// The length comes before the data, so a track must be complete before it is added to the file.
void putTrack(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& body) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBe(file, std::uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

// Track name as a meta event at delta 0, so it takes no time from the events after it.
void putName(std::vector<std::uint8_t>& body, const std::string& name) {
    body.insert(body.end(), {0x00, 0xFF, 0x03});
    putVarLen(body, std::uint32_t(name.size()));
    body.insert(body.end(), name.begin(), name.end());
}

std::vector<std::uint8_t> Compiler::write() {
    // Section start times, then every part's events.
    std::map<std::string, std::vector<Event>> byPart;
    std::uint32_t tick = 0;
    for (const auto& entry : m_order) {
        const std::string& name = entry.first;
        const int times = entry.second;
        const Section& section = *std::find_if(m_sections.begin(), m_sections.end(),
                                               [&](const Section& s) { return s.name == name; });
        for (int t = 0; t < times; ++t) {
            m_sectionStart = tick;
            // Where each part has got to in this pass, so a second line for the same part carries
            // on after the first. Every pass starts with an empty map.
            std::map<std::string, std::uint32_t> cursor;
            std::uint32_t end = tick;
            for (const Line& line : section.lines) {
                const Part& part =
                    *std::find_if(m_parts.begin(), m_parts.end(),
                                  [&](const Part& p) { return p.name == line.part; });
                std::uint32_t lineEnd = 0;
                const auto found = cursor.find(line.part);
                const std::uint32_t from = found == cursor.end() ? tick : found->second;
                render(part, line, from, lineEnd, byPart[part.name]);
                cursor[line.part] = lineEnd;
                // The longest part sets the section's length; shorter parts stay silent until the
                // next section.
                end = std::max(end, lineEnd);
            }
            // A section that takes no time, having no lines or none with notes or rests, is
            // refused when it is played.
            if (end == tick) {
                throw Failure(0, "section " + name + " is empty");
            }
            tick = end;
        }
    }
    const std::uint32_t songEnd = tick;

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    putBe(file, 6, 4);
    putBe(file, 1, 2);
    // One track per part plus the conductor track, which must match the tracks written below.
    putBe(file, std::uint32_t(m_parts.size() + 1), 2);
    putBe(file, m_division, 2);

    std::vector<std::uint8_t> conductor;
    putName(conductor, m_title);
    // The time signature stores the beat unit as a power of two, hence 1, 2 or 3 for 2, 4 or 8.
    conductor.insert(conductor.end(), {0x00, 0xFF, 0x58, 0x04, std::uint8_t(m_beats),
                                       std::uint8_t(m_beatUnit == 2   ? 1
                                                    : m_beatUnit == 4 ? 2
                                                                      : 3),
                                       24, 8});
    conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 0x03});
    // Microseconds per quarter note: tempo 120 gives 500000. The slowest tempo, 20, gives 3000000,
    // which still fits three bytes.
    putBe(conductor, std::uint32_t(60000000 / m_tempo), 3);
    putVarLen(conductor, songEnd);
    conductor.insert(conductor.end(), {0xFF, 0x2F, 0x00});
    putTrack(file, conductor);

    for (const Part& part : m_parts) {
        // A part that no played section uses gets an empty list here and still has a track with
        // its settings, keeping the header's count right.
        std::vector<Event> events = byPart[part.name];
        const auto channel = std::uint8_t(part.channel);
        const auto control = [&](std::uint8_t number, int value) {
            events.push_back({0, 1, std::uint8_t(0xB0 | channel), number, std::uint8_t(value), 2});
        };
        // Bank select has to come before the program change. All these messages share tick 0 and
        // order 1, so their order here is the order in the file.
        control(0, 0);
        if (part.program >= 0) {
            events.push_back(
                {0, 1, std::uint8_t(0xC0 | channel), std::uint8_t(part.program), 0, 1});
        }
        control(7, part.volume);
        control(10, part.pan);
        control(91, part.reverb);
        control(93, part.chorus);
        // Stable, so equal keys keep the order they were added in. At one tick, note-offs go first
        // so that at gate 100 a repeated pitch is released before it is struck again, and at tick
        // 0 the controls precede the first note.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<std::uint8_t> body;
        putName(body, part.name);
        std::uint32_t last = 0;
        for (const Event& e : events) {
            putVarLen(body, e.tick - last);
            last = e.tick;
            body.push_back(e.status);
            body.push_back(e.data1);
            if (e.twoBytes == 2) {
                body.push_back(e.data2);
            }
        }
        // Holds the track open to the end of the song, so all tracks finish together. The
        // comparison keeps the unsigned difference from wrapping.
        putVarLen(body, songEnd > last ? songEnd - last : 0);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        putTrack(file, body);
    }
    return file;
}

} // namespace

// On failure midi is left empty and error holds the line and message; on success error is not
// touched. Only Failure is caught, so other exceptions, such as running out of memory, pass to the
// caller.
bool compileSong(const std::string& text, std::vector<std::uint8_t>& midi, SongError& error) {
    try {
        Compiler compiler(text);
        midi = compiler.write();
        return true;
    } catch (const Failure& failure) {
        error = failure.error;
        midi.clear();
        return false;
    }
}
