// Emitting: the baked fonts, the seven tables with their gaps filled, and the names for the ids
// header.

#include <algorithm>

#include "tools/uic/compiler/UicCompiler_local.h"

namespace uic {

namespace {

// Turns a sparse map into a dense table. Entries 0 and 3 with a minimum of 2 give four slots, with
// placeholders at 1 and 2; a minimum of 6 adds two more at the end. The minimum only lengthens a
// table and does not cut entries beyond it.
template <class T, class Make>
std::vector<T> fill(const std::map<int, T>& entries, int minimum, Make placeholder) {
    std::vector<T> out;
    const int count = std::max(entries.empty() ? 0 : entries.rbegin()->first + 1, minimum);
    for (int i = 0; i < count; ++i) {
        const auto it = entries.find(i);
        out.push_back(it != entries.end() ? it->second : placeholder());
    }
    return out;
}

// The groups of the header, in the order written; the tables first, in file order.
const char* const kGroups[] = {"text", "image", "rect",    "font",   "tree",
                               "anim", "list",  "element", "command"};

// A group that is not listed gets the position after the last one, so it sorts behind all known
// groups.
int groupOrder(const std::string& group) {
    return int(std::find(std::begin(kGroups), std::end(kGroups), group) - std::begin(kGroups));
}

} // namespace

// Must run before assemble(), which copies the fonts with their page lists and the images that
// this adds.
void Compiler::bakeFonts() {
    // Every character any text uses, beside Latin-1.
    std::set<char16_t> wanted;
    for (int c = 32; c <= 126; ++c) {
        wanted.insert(char16_t(c));
    }
    for (int c = 160; c <= 255; ++c) {
        wanted.insert(char16_t(c));
    }
    for (const std::u16string& text : m_texts) {
        for (const char16_t c : text) {
            // Control characters, the byte order mark and surrogate halves have no glyph of their
            // own to bake, so they are not asked for.
            if (c >= 32 && c != 0xFEFF && !(c >= 0xD800 && c <= 0xDFFF)) {
                wanted.insert(c);
            }
        }
    }
    const std::vector<char16_t> codes(wanted.begin(), wanted.end());
    // Kept apart from wanted so that a font lacking a Latin-1 character is reported only when some
    // text really contains it.
    std::set<char16_t> used;
    for (const std::u16string& text : m_texts) {
        used.insert(text.begin(), text.end());
    }
    // Pages go after every image entry, and after the gaps a count asks for.
    int nextImage = m_images.empty() ? 0 : m_images.rbegin()->first + 1;
    const auto count = m_counts.find(kImages);
    if (count != m_counts.end()) {
        // If the last image is 9, pages start at 10; with an image count of 16 they start at 16,
        // and assemble() fills 10 to 15 with placeholders.
        nextImage = std::max(nextImage, count->second.first);
    }
    // Fonts are visited by index, which fixes the page numbers: with pages starting at 10, a first
    // font with two pages takes 10 and 11 and the next baked font starts at 12.
    for (auto& [n, font] : m_fonts) {
        if (!font.baked) {
            continue;
        }
        BakedFont baked;
        std::string message;
        if (!bakeFont(font.spec, codes, baked, message)) {
            // One font that fails does not stop the others, so a single run reports all such
            // failures. A full image table, below, does end the baking, as no later page could be
            // placed.
            error(font.at, "font " + std::to_string(n) + ": " + message);
            continue;
        }
        for (const char16_t c : baked.missing) {
            if (used.count(c)) {
                warn(font.at, "font " + std::to_string(n) + " has no glyph for character " +
                                  std::to_string(int(c)) + ", which a text uses");
            }
        }
        // The baked font has to be moved in before the loop, because the assignment would
        // overwrite page indexes already appended to the list.
        font.font = std::move(baked.font);
        for (const std::vector<std::uint32_t>& page : baked.pages) {
            if (nextImage > kMaxIndex) {
                error(font.at, "the image table is full");
                return;
            }
            ImageSource image;
            image.at = font.at;
            image.png = uiePng(kFontPageSize, kFontPageSize, page);
            font.font.pages.push_back(nextImage);
            // A page is registered as a defined image at its font's place in the sources, so a
            // later message about that image points to the font line.
            m_defined[kImages][nextImage] = font.at;
            m_images[nextImage++] = std::move(image);
        }
    }
}

void Compiler::assemble() {
    auto minimum = [&](Table table) {
        const auto it = m_counts.find(table);
        return it == m_counts.end() ? 0 : it->second.first;
    };
    UieDefinition& d = m_result.definition;
    d.strings = fill(m_strings, minimum(kTexts), [] { return std::u16string(); });
    std::map<int, UieImage> images;
    for (const auto& [n, source] : m_images) {
        UieImage image;
        // A recoloured image stores the index of its source image and the matrix, and gets no PNG
        // data of its own.
        if (source.recolour) {
            image.source = source.recolourSource;
            std::copy(std::begin(source.matrix), std::end(source.matrix), image.matrix);
        } else {
            image.png = source.png;
        }
        images.emplace(n, std::move(image));
    }
    d.images = fill(images, minimum(kImages), [] {
        UieImage image;
        image.png = placeholderPng();
        return image;
    });
    d.rects = fill(m_rects, minimum(kRects), [] { return UieRect(); });
    std::map<int, UieFont> fonts;
    for (const auto& [n, font] : m_fonts) {
        fonts[n] = font.font;
    }
    d.fonts = fill(fonts, minimum(kFonts), [] { return UieFont(); });
    // Gaps among the trees become hidden, disabled elements, the form checkTemplates() recognises
    // as an absent scroll-bar template.
    d.trees = fill(m_trees, minimum(kTrees), [] {
        UieElement hidden;
        hidden.visible = false;
        hidden.enabled = false;
        return hidden;
    });
    d.animations = fill(m_animations, minimum(kAnims), [] { return UieAnimation(); });
    d.actionLists = fill(m_lists, minimum(kLists), [] { return std::vector<UieAction>(); });
}

void Compiler::collectHeaderNames() {
    // Indexed by table number, so the order must match the Table values.
    static const char* const tableGroups[kTableCount] = {"text", "image", "rect", "font",
                                                         "tree", "anim",  "list"};
    std::map<std::pair<std::string, std::string>, Where> cppNames;
    auto add = [&](const std::string& group, const std::string& name, const Named& named) {
        std::string cpp = "k" + name;
        // Only an ASCII lower-case first letter is raised: "sliderFilled" becomes kSliderFilled,
        // while a name starting with an underscore keeps it. Two names that differ only in that
        // letter's case therefore collide.
        if (cpp[1] >= 'a' && cpp[1] <= 'z') {
            cpp[1] = char(cpp[1] - 'a' + 'A');
        }
        // The group is part of the key, so a rect and an image may share a name. Only a clash
        // inside one group is an error, and the first name stays in the result.
        const auto [it, fresh] = cppNames.emplace(std::make_pair(group, cpp), named.at);
        if (!fresh) {
            error(named.at, "the name '" + name + "' becomes uiid::" + group + "::" + cpp +
                                " in the ids header, as another name at " + place(it->second) +
                                " does");
            return;
        }
        m_result.names.push_back({group, cpp, named.value});
    };
    for (int table = 0; table < kTableCount; ++table) {
        for (const auto& [name, named] : m_names[table]) {
            add(tableGroups[table], name, named);
        }
    }
    for (const auto& [name, named] : m_elementNames) {
        add("element", name, named);
    }
    for (const auto& [name, named] : m_commandNames) {
        add("command", name, named);
    }
    // The C++ names are unique within a group, so group, value and name together settle the order
    // completely, and names sharing a value always come out the same way round.
    std::sort(m_result.names.begin(), m_result.names.end(), [](const UicName& a, const UicName& b) {
        const int ga = groupOrder(a.group), gb = groupOrder(b.group);
        if (ga != gb) {
            return ga < gb;
        }
        return a.value != b.value ? a.value < b.value : a.name < b.name;
    });
}

} // namespace uic

std::string uicIdsHeader(const std::vector<UicName>& names) {
    std::string out =
        "// The UI definition's symbolic ids, made by uic from the sources in assets/ui (every\n"
        "// N:name written there, and the command declarations). Generated: change the sources,\n"
        "// never this file. assets/ui/README.md tells how the code uses it.\n"
        "#pragma once\n\n"
        "namespace uiid {\n";
    for (const char* const group : uic::kGroups) {
        out += "\nnamespace " + std::string(group) + " {\n";
        // Scans all names once per group, so the groups may be mixed in the input, but inside a
        // group the caller's order is kept. A group without names still gets its empty namespace.
        for (const UicName& n : names) {
            if (n.group == group) {
                out += "inline constexpr int " + n.name + " = " + std::to_string(n.value) + ";\n";
            }
        }
        out += "} // namespace " + std::string(group) + "\n";
    }
    out += "\n} // namespace uiid\n";
    return out;
}
