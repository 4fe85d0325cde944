/*
 * Turns the bytes of a compiled UI definition into a UieDefinition and prints such a definition as
 * readable source text. parseUie walks seven tables in file order through one ByteReader, whose
 * position moves with every read, so fields have to be read in exactly the order they are stored.
 * Elements and actions carry no length, hence an unknown kind or a short file ends the parse by an
 * exception, which parseUie turns into an error text. dumpUis prints the tables in the same order
 * and relies on the kinds and types that the parse lets through.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/uic/compiler/UicCompiler.h"
#include "tools/uic/compiler/UicText.h"

namespace {

// A bounded little-endian reader: every read past the end throws.
struct ShortFile {};
// The text completes the sentence "the file holds ..." in parseUie, so it has to be a noun phrase,
// such as "an element of kind 12".
struct MalformedFile {
    std::string text;
};

// Reads from front to back without seeking. The multi-byte reads are built on s16, apart from
// argb, which takes single bytes.
class ByteReader {
public:
    explicit ByteReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    int u8() {
        need(1);
        return m_bytes[m_pos++];
    }
    int s8() { return int(std::int8_t(std::uint8_t(u8()))); }
    int s16() {
        need(2);
        // The low byte comes first: 34 12 gives 0x1234. Going through int16_t restores the sign,
        // so FE FF gives -2 and not 65534.
        const int v = int(std::int16_t(std::uint16_t(m_bytes[m_pos] | m_bytes[m_pos + 1] << 8)));
        m_pos += 2;
        return v;
    }
    // The two halves are read in separate statements because the low one is stored first. The
    // uint16_t casts stop a negative half from spreading its sign: FF FF 01 00 gives 0x0001FFFF.
    std::uint32_t u32() {
        const std::uint32_t lo = std::uint16_t(s16());
        const std::uint32_t hi = std::uint16_t(s16());
        return lo | hi << 16;
    }
    float f32() {
        // The bits are copied rather than converted, so the float comes out exactly as stored.
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Unlike the other numbers, a colour is stored with its highest byte first: 80 FF 00 10 gives
    // 0x80FF0010. The declarators are evaluated from left to right, which keeps the four reads in
    // order.
    std::uint32_t argb() {
        const std::uint32_t a = std::uint32_t(u8()), r = std::uint32_t(u8()),
                            g = std::uint32_t(u8()), b = std::uint32_t(u8());
        return a << 24 | r << 16 | g << 8 | b;
    }
    // The length counts 16-bit units, so a surrogate pair counts as two. A negative length is an
    // error here, whereas count() takes it as empty.
    std::u16string text() {
        const int n = s16();
        if (n < 0) {
            throw MalformedFile{"a negative text length"};
        }
        std::u16string out;
        for (int i = 0; i < n; ++i) {
            out += char16_t(std::uint16_t(s16()));
        }
        return out;
    }
    // The length is checked before the copy is made, so an oversized one throws without allocating
    // that much.
    std::vector<std::uint8_t> bytes(std::uint32_t n) {
        need(n);
        std::vector<std::uint8_t> out(m_bytes.begin() + std::ptrdiff_t(m_pos),
                                      m_bytes.begin() + std::ptrdiff_t(m_pos + n));
        m_pos += n;
        return out;
    }
    // A count: zero or less is empty.
    int count() { return std::max(0, s16()); }

private:
    // m_pos never passes the end, so the subtraction cannot wrap; comparing m_pos + n with the
    // size instead could overflow for a huge n. Each read must call this before it touches
    // m_bytes.
    void need(std::size_t n) const {
        if (n > m_bytes.size() - m_pos) {
            throw ShortFile{};
        }
    }

    // Held by reference: the vector must outlive the reader and keep its contents while it is
    // read.
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_pos = 0;
};

// Reads an element in three parts: the common header, the data its kind calls for, then a child
// count and the children, each read by the same function. Fields that a kind does not store keep
// their UieElement defaults. emitElement writes the same layout, so a change here needs the same
// change there.
UieElement readElement(ByteReader& in, int depth) {
    // The root has depth 0, so depths 0 to 63 are accepted. The limit bounds the recursion, whose
    // depth is otherwise set by the file.
    if (depth >= 64) {
        throw MalformedFile{"elements nest deeper than 64 levels"};
    }
    UieElement e;
    e.nameId = in.s16();
    e.x = in.s16();
    e.y = in.s16();
    e.w = in.s16();
    e.h = in.s16();
    // One byte packs the kind into the low four bits and two flags into the top two: 0xC3 is a
    // visible, enabled element of kind 3, and 0x83 is the same element disabled.
    const int kindByte = in.u8();
    e.kind = kindByte & 0x0F;
    e.visible = (kindByte & 0x80) != 0;
    e.enabled = (kindByte & 0x40) != 0;
    switch (e.kind) {
    case 0:
    case 5:
        break;
    case 1:
    case 8:
        e.image = in.s16();
        e.rect = in.s16();
        // Kind 8 is kind 1 with one more field at the end.
        if (e.kind == 8) {
            e.imageFlags = in.s16();
        }
        break;
    case 2:
        e.colour = in.argb();
        break;
    case 3:
    case 9:
        e.text = in.text();
        e.font = in.s16();
        // The cast makes the style 0 to 65535, so a set top bit does not turn it negative.
        e.style = std::uint16_t(in.s16());
        e.scale = in.f32();
        // The colour is stored only for kind 9 with bit 0x20 set. A kind 3 element may have the
        // bit too, but no colour bytes follow it; reading them would shift everything after.
        if (e.kind == 9 && (e.style & 0x20)) {
            e.colour = in.argb();
        }
        e.wave = in.u8();
        // A zero wave byte ends the label's data; amplitude and period are stored only after a
        // nonzero one.
        if (e.wave != 0) {
            e.amplitude = in.u8();
            e.period = in.s16();
        }
        break;
    case 4:
        // Kind 4 fills just the first six entries of the array that kind 7 fills completely.
        for (int i = 0; i < 6; ++i) {
            e.states[i] = in.s16();
        }
        break;
    case 6:
        e.shape = in.u8();
        e.shapeFlags = in.u8();
        e.lineWidth = in.u8();
        e.colour = in.argb();
        break;
    case 7:
        for (int& state : e.states) {
            state = in.s16();
        }
        break;
    case 10: {
        const int n = in.count();
        for (int i = 0; i < n; ++i) {
            UieRecord record;
            record.nameId = in.s16();
            for (int& v : record.values) {
                v = in.s16();
            }
            e.records.push_back(record);
        }
        break;
    }
    default:
        // Kinds 11 to 15 fit into the four bits but have no known size, so the reader could not
        // find where the next element starts. Rejecting them also keeps the kind within the name
        // table of dumpElement.
        throw MalformedFile{"an element of kind " + std::to_string(e.kind)};
    }
    const int children = in.count();
    for (int i = 0; i < children; ++i) {
        e.children.push_back(readElement(in, depth + 1));
    }
    return e;
}

// The type decides which fields follow, and the others keep their defaults. A type added here also
// needs a case in emitAction and in dumpUis.
void readAction(ByteReader& in, UieAction& a) {
    a.type = in.s16();
    switch (a.type) {
    case 1:
    case 2:
    case 5:
    case 7:
        a.element = in.s16();
        a.value = in.s16();
        break;
    case 3:
        a.element = in.s16();
        a.r = in.u8();
        a.g = in.u8();
        a.b = in.u8();
        break;
    case 4:
        a.element = in.s16();
        a.text = in.text();
        break;
    case 6:
        a.element = in.s16();
        a.flag = in.u8();
        break;
    case 8:
        a.element = in.s16();
        break;
    case 0x1000:
    case 0x1001:
        a.value = in.s16();
        break;
    case 0x2000:
        a.value = in.s16();
        a.flag = in.u8();
        break;
    default:
        throw MalformedFile{"an action of type " + std::to_string(a.type)};
    }
}

std::string num(double v) {
    char buffer[32];
    // Nine significant digits are enough to get the same float back when the text is read: 0.1f
    // prints as 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

std::string hex(std::uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", v);
    return buffer;
}

// Appends the element and everything below it, indented by four spaces per level. A root gets no
// indent, because dumpUis has already begun its line with "tree" and the index.
void dumpElement(std::string& out, const UieElement& e, int depth) {
    // Indexed by kind, so the order matters and the kind must be 0 to 10. Kinds 1 and 8 share a
    // name; the word "flags", printed only for kind 8, tells them apart.
    static const char* const kinds[] = {"element", "image",      "fill",      "label",
                                        "states",  "scalegroup", "shape",     "statepanel",
                                        "image",   "clabel",     "recordlist"};
    std::string line(std::size_t(depth) * 4, ' ');
    line += kinds[e.kind];
    // Name 0 is left out, as are the visible and enabled states below: only "hidden" and
    // "disabled" are spelled out.
    if (e.nameId != 0) {
        line += " name " + std::to_string(e.nameId);
    }
    line += " (" + std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.w) +
            " " + std::to_string(e.h) + ")";
    if (!e.visible) {
        line += " hidden";
    }
    if (!e.enabled) {
        line += " disabled";
    }
    switch (e.kind) {
    case 1:
    case 8:
        line += " img " + std::to_string(e.image) + " rect " + std::to_string(e.rect);
        if (e.kind == 8) {
            line += " flags " + std::to_string(e.imageFlags);
        }
        break;
    case 2:
        line += " colour " + hex(e.colour);
        break;
    case 3:
    case 9:
        // Bit 0x20 is taken out of the number and shown by other words. Style 0x21 prints as
        // "style 1" followed by a colour for kind 9; for kind 3, which has no colour, a second
        // "style 32" keeps the bit.
        line += " font " + std::to_string(e.font) + " style " + std::to_string(e.style & ~0x20) +
                " scale " + num(e.scale);
        if (e.kind == 9 && (e.style & 0x20)) {
            line += " colour " + hex(e.colour);
        } else if (e.style & 0x20) {
            line += " style 32";
        }
        if (e.wave != 0) {
            line += " wave " + std::to_string(e.amplitude) + " " + std::to_string(e.period);
        }
        line += " " + quoteText(e.text);
        break;
    case 4:
        line += " normal " + std::to_string(e.states[0]) + " " + std::to_string(e.states[1]) +
                " hover " + std::to_string(e.states[2]) + " " + std::to_string(e.states[3]) +
                " disabled " + std::to_string(e.states[4]) + " " + std::to_string(e.states[5]);
        break;
    case 6:
        line += " shape " + std::to_string(e.shape) + " flags " + std::to_string(e.shapeFlags) +
                " width " + std::to_string(e.lineWidth) + " colour " + hex(e.colour);
        break;
    case 7: {
        static const char* const states[] = {"normal", "hover", "disabled", "pressed"};
        // Each state takes three consecutive entries, so "pressed" prints entries 9, 10 and 11.
        for (int i = 0; i < 4; ++i) {
            line += std::string(" ") + states[i] + " " + std::to_string(e.states[3 * i]) + " " +
                    std::to_string(e.states[3 * i + 1]) + " " + std::to_string(e.states[3 * i + 2]);
        }
        break;
    }
    default:
        break;
    }
    // An element with nothing inside stays on one line without braces. Otherwise the records come
    // before the children within the braces.
    if (e.children.empty() && e.records.empty()) {
        out += line + "\n";
        return;
    }
    out += line + " {\n";
    for (const UieRecord& r : e.records) {
        // Appended piece by piece, here and below: g++ 12 warns falsely (-Wrestrict) of " " +
        // a temporary string.
        out.append(std::size_t(depth + 1) * 4, ' ');
        out += "record ";
        out += std::to_string(r.nameId);
        for (const int v : r.values) {
            out += ' ';
            out += std::to_string(v);
        }
        out += '\n';
    }
    for (const UieElement& child : e.children) {
        dumpElement(out, child, depth + 1);
    }
    out += std::string(std::size_t(depth) * 4, ' ') + "}\n";
}

} // namespace

// Fills d and returns true, or returns false with a reason in error. d is cleared at the start and
// again on failure, so a caller never sees old or half-read tables. On success error is left as it
// was.
bool parseUie(const std::vector<std::uint8_t>& bytes, UieDefinition& d, std::string& error) {
    d = UieDefinition();
    ByteReader in(bytes);
    try {
        int n = in.count();
        for (int i = 0; i < n; ++i) {
            d.strings.push_back(in.text());
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            UieImage image;
            image.source = in.s16();
            // Any negative source means that the entry holds its own PNG data, with a 32-bit
            // length in front. It is normalised to -1.
            if (image.source < 0) {
                image.source = -1;
                image.png = in.bytes(in.u32());
            } else {
                // An image may recolour only an entry before it: image 2 can name 0 or 1, and
                // image 0 none. This rules out cycles, and the source is already known when the
                // entries are handled in order.
                if (image.source >= i) {
                    throw MalformedFile{"image " + std::to_string(i) + " recolours a later entry"};
                }
                for (float& m : image.matrix) {
                    m = in.f32();
                }
            }
            d.images.push_back(std::move(image));
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            UieRect r;
            r.x = in.s16();
            r.y = in.s16();
            r.w = in.s16();
            r.h = in.s16();
            d.rects.push_back(r);
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            UieFont font;
            font.lineHeight = in.s16();
            // The page count stands here, but the page numbers follow only after all the glyphs,
            // so it is kept until then.
            const int pages = in.u8();
            int blocks = in.u8();
            // A byte cannot hold 256, so 0 stands for it, both here and in the glyph count of a
            // block. A font therefore has at least one block and a block at least one glyph.
            blocks = blocks == 0 ? 256 : blocks;
            for (int b = 0; b < blocks; ++b) {
                const int block = in.u8();
                int glyphs = in.u8();
                glyphs = glyphs == 0 ? 256 : glyphs;
                for (int k = 0; k < glyphs; ++k) {
                    UieGlyph g;
                    // The block gives the high byte of the code and each glyph its own low byte:
                    // block 4 with low byte 0x10 gives 0x0410.
                    g.code = char16_t(block << 8 | in.u8());
                    g.page = in.s8();
                    g.advance = in.u8();
                    g.xOffset = in.s8();
                    g.yOffset = in.s8();
                    g.u = in.u8();
                    g.v = in.u8();
                    g.width = in.u8();
                    g.height = in.u8();
                    font.glyphs.push_back(g);
                }
            }
            for (int p = 0; p < pages; ++p) {
                font.pages.push_back(in.s16());
            }
            d.fonts.push_back(std::move(font));
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            d.trees.push_back(readElement(in, 0));
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            UieAnimation animation;
            const int tracks = in.count();
            for (int t = 0; t < tracks; ++t) {
                UieTrack track;
                track.element = in.s16();
                track.anchor = in.u8();
                const int keys = in.count();
                for (int k = 0; k < keys; ++k) {
                    UieKey key;
                    key.frame = in.s16();
                    key.actionList = in.s16();
                    key.x = in.s16();
                    key.y = in.s16();
                    key.easing = in.u8();
                    key.flags = in.u8();
                    // The two top flag bits say which optional fields follow, alpha before scale.
                    // A field that is absent keeps its UieKey default.
                    if (key.flags & 0x80) {
                        key.alpha = in.u8();
                    }
                    if (key.flags & 0x40) {
                        key.scale = in.f32();
                    }
                    track.keys.push_back(key);
                }
                animation.tracks.push_back(std::move(track));
            }
            d.animations.push_back(std::move(animation));
        }
        n = in.count();
        for (int i = 0; i < n; ++i) {
            std::vector<UieAction> list;
            const int actions = in.count();
            for (int k = 0; k < actions; ++k) {
                UieAction a;
                readAction(in, a);
                list.push_back(std::move(a));
            }
            d.actionLists.push_back(std::move(list));
        }
    } catch (const ShortFile&) {
        // Both handlers drop what was read so far; they differ only in the message.
        error = "the file ends early";
        d = UieDefinition();
        return false;
    } catch (const MalformedFile& e) {
        error = "the file holds " + e.text;
        d = UieDefinition();
        return false;
    }
    return true;
}

// Prints a comment line with the table sizes, then each table in file order. Entries are numbered
// from 0, because the other tables refer to them by index.
std::string dumpUis(const UieDefinition& d) {
    std::string out = "# UI definition:";
    static const char* const tables[] = {"texts", "images",     "rects",       "fonts",
                                         "trees", "animations", "action lists"};
    // The counts must come in the order of the names above, seven of them.
    const std::vector<int> counts = uieTableCounts(d);
    for (int i = 0; i < 7; ++i) {
        out +=
            std::string(i ? ", " : " ") + std::to_string(counts[std::size_t(i)]) + " " + tables[i];
    }
    out += "\n\n";
    for (std::size_t i = 0; i < d.strings.size(); ++i) {
        out += "text " + std::to_string(i) + " " + quoteText(d.strings[i]) + "\n";
    }
    for (std::size_t i = 0; i < d.images.size(); ++i) {
        const UieImage& image = d.images[i];
        if (image.source < 0) {
            // Base64 has no quotes or backslashes, so the data can stand between quotes without
            // escapes.
            out += "image " + std::to_string(i) + " data \"" + encodeBase64(image.png) + "\"\n";
        } else {
            out += "image " + std::to_string(i) + " recolour " + std::to_string(image.source);
            for (const float m : image.matrix) {
                out += ' ';
                out += num(m);
            }
            out += "\n";
        }
    }
    for (std::size_t i = 0; i < d.rects.size(); ++i) {
        const UieRect& r = d.rects[i];
        out += "rect " + std::to_string(i) + " " + std::to_string(r.x) + " " + std::to_string(r.y) +
               " " + std::to_string(r.w) + " " + std::to_string(r.h) + "\n";
    }
    for (std::size_t i = 0; i < d.fonts.size(); ++i) {
        const UieFont& font = d.fonts[i];
        out += "font " + std::to_string(i) + " glyphs line " + std::to_string(font.lineHeight) +
               " pages";
        for (const int page : font.pages) {
            out += ' ';
            out += std::to_string(page);
        }
        out += " {\n";
        for (const UieGlyph& g : font.glyphs) {
            // The code is printed in full and in decimal, 65 for "A"; the division into blocks
            // does not show in the text.
            out += "    glyph " + std::to_string(int(g.code)) + " " + std::to_string(g.page) + " " +
                   std::to_string(g.advance) + " " + std::to_string(g.xOffset) + " " +
                   std::to_string(g.yOffset) + " " + std::to_string(g.u) + " " +
                   std::to_string(g.v) + " " + std::to_string(g.width) + " " +
                   std::to_string(g.height) + "\n";
        }
        out += "}\n";
    }
    for (std::size_t i = 0; i < d.trees.size(); ++i) {
        out += "tree " + std::to_string(i) + " ";
        dumpElement(out, d.trees[i], 0);
    }
    for (std::size_t i = 0; i < d.animations.size(); ++i) {
        out += "anim " + std::to_string(i) + " {\n";
        for (const UieTrack& track : d.animations[i].tracks) {
            out += "    track " + std::to_string(track.element) + " anchor " +
                   std::to_string(track.anchor) + " {\n";
            for (const UieKey& key : track.keys) {
                // The low two flag bits are printed as the number after "shown". Bits 0x80 and
                // 0x40 show through the presence of "alpha" and "scale".
                out += "        key " + std::to_string(key.frame) + " pos " +
                       std::to_string(key.x) + " " + std::to_string(key.y) + " ease " +
                       std::to_string(key.easing) + " shown " + std::to_string(key.flags & 3);
                if (key.flags & 0x80) {
                    out += " alpha " + std::to_string(key.alpha);
                }
                if (key.flags & 0x40) {
                    out += " scale " + num(key.scale);
                }
                // An action list of -1 means none; 0 is a real index and is printed.
                if (key.actionList != -1) {
                    out += " action " + std::to_string(key.actionList);
                }
                out += "\n";
            }
            out += "    }\n";
        }
        out += "}\n";
    }
    for (std::size_t i = 0; i < d.actionLists.size(); ++i) {
        out += "actions " + std::to_string(i) + " {\n";
        for (const UieAction& a : d.actionLists[i]) {
            // Both are made for each action, though some types print only one of them or neither.
            const std::string e = std::to_string(a.element);
            const std::string v = std::to_string(a.value);
            out += "    ";
            switch (a.type) {
            case 1:
                out += "setimage " + e + " " + v;
                break;
            case 2:
                out += "setrect " + e + " " + v;
                break;
            case 3:
                out += "setcolour " + e + " " + std::to_string(a.r) + " " + std::to_string(a.g) +
                       " " + std::to_string(a.b);
                break;
            case 4:
                out += "settext " + e + " " + quoteText(a.text);
                break;
            case 5:
                out += "command " + e + " " + v;
                break;
            case 6:
                out += "enable " + e + " " + std::to_string(a.flag);
                break;
            case 7:
                out += "sticky " + e + " " + v;
                break;
            case 8:
                out += "clear " + e;
                break;
            case 0x1000:
                out += "send " + v;
                break;
            case 0x1001:
                out += "run " + v;
                break;
            // readAction lets through just one type without a case above, 0x2000, so the default
            // stands for it.
            default:
                out += "play " + v + " " + std::to_string(a.flag);
                break;
            }
            out += "\n";
        }
        out += "}\n";
    }
    return out;
}
