/*
 * Turns the tokenised lines of a level source into level records in one walk over the lines. Piece
 * bodies are stored unread; a place line later replays them through placedLine with a Placement
 * that carries the frame, the label prefix and the error trace, which is how pieces nest. Blocks,
 * groups and paths collect in m_level, and point and car lines extend the path added last, so the
 * order of lines matters. Errors go to a shared list and reading mostly continues, so that one run
 * can report several.
 */
#include "tools/levelc/parts/LevelSource_local.h"

namespace levelc::detail {

// What a line means depends on the state, tested in this order: an open piece, an ended set, an
// open level, and last the set's own header lines.
void Compiler::run(const std::vector<SourceLine>& lines) {
    for (const SourceLine& line : lines) {
        const Token& first = line.tokens.front();
        // Only a bare word is a keyword: theme=3 has a key and "theme" in quotes is text, so both
        // leave keyword empty and end up as errors.
        const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
        if (m_openPiece) {
            if (keyword == "end" && line.tokens.size() == 1) {
                // Runs once the body is complete, so the piece's labels are known before a place
                // line can use it.
                collectLocals(*m_openPiece);
                m_openPiece = nullptr;
                continue;
            }
            // These words point to a forgotten "end". The piece stays open, so the lines that
            // follow still go to its body.
            if (keyword == "piece" || keyword == "level" || keyword == "set") {
                error(line, "\"" + keyword + "\" inside piece \"" + m_openPiece->name +
                                "\" (a piece ends with \"end\")");
                continue;
            }
            // Kept as it stands, parameters included. Mistakes in the line come to light when a
            // place line replays it.
            m_openPiece->body.push_back(line);
            continue;
        }
        if (m_ended) {
            error(line, "nothing may follow the set's \"end\"");
            break;
        }
        // Tested before the open level gets the line, because a new level line also closes the
        // level before it.
        if (keyword == "level") {
            startLevel(line);
            continue;
        }
        if (keyword == "end" && line.tokens.size() == 1) {
            // startLevel calls finishLevel too, for the first level as well, so it has to cope
            // with no level being open.
            finishLevel();
            m_ended = true;
            continue;
        }
        // From the first level line on, all lines but level and end belong to a level. Pieces and
        // the set's name must therefore come earlier, and theme and backdrop change only the
        // current level.
        if (m_level) {
            levelLine(line);
            continue;
        }
        Args args(line, 1, m_errors, "");
        if (keyword == "set") {
            std::string name;
            std::u16string wide;
            if (!args.quoted(name))
                args.error("set takes the set's name in quotes");
            else if (!latin1Name(name, wide))
                args.error("the set's name has characters beyond U+00FF (or is not UTF-8)");
            else if (wide.size() > std::size_t(kMaxNameLength))
                args.error("the set's name is longer than 30 characters");
            // Set even after an error above, so that a faulty set line is not also reported as
            // absent.
            m_set.name = WideString(std::u16string_view(wide));
            m_haveSetName = true;
            m_setWhere = whereOf(line);
        } else if (keyword == "theme" || keyword == "backdrop") {
            // These are defaults that startLevel copies into each new level.
            long long n = 0;
            const std::string text = args.word();
            if (!parseInteger(text, n) || n < 0 || n > (keyword == "theme" ? 9 : 15))
                args.error(keyword + " takes a number (theme 0-9, backdrop 0-15)");
            else
                (keyword == "theme" ? m_defaultTheme : m_defaultBackdrop) = int(n);
        } else if (keyword == "piece") {
            startPiece(line);
            // startPiece reads the line through an Args of its own; this one has taken nothing
            // from it and must not reach finish() below.
            continue;
        } else {
            args.error("\"" + (keyword.empty() ? first.key + "=" : keyword) +
                       "\" is not a line of a set (set, theme, backdrop, include, piece, level, "
                       "end)");
        }
        args.finish();
    }
    // An open piece is reported alone, since it would also have kept the set's "end" from being
    // seen. The other errors need a line to point at, so an empty source gets none of them here.
    if (m_openPiece)
        error(m_openPiece->header, "piece \"" + m_openPiece->name + "\" has no \"end\"");
    else if (!m_ended && !lines.empty())
        error(lines.back(), "the set has no final \"end\"");
    if (!m_haveSetName && !lines.empty())
        error(lines.front(), "the source has no \"set\" line");
}

// The labels a piece's own lines define: blocks and groups, and the places it makes.
void Compiler::collectLocals(PieceDef& piece) {
    for (const SourceLine& line : piece.body) {
        const std::vector<Token>& t = line.tokens;
        // True for a plain word that can be a label. The flag words are ruled out, so "block
        // floating type=3" defines no label.
        const auto positional = [&t](std::size_t i) {
            return i < t.size() && t[i].key.empty() && !t[i].quoted && t[i].value != "floating" &&
                   t[i].value != "mirror" && t[i].value != "twin";
        };
        const std::string& keyword = t.front().value;
        // A block or group has its label as the first argument, while a place line names the piece
        // first: "place tower left" adds "left".
        if ((keyword == "block" || keyword == "group") && positional(1))
            piece.locals.insert(t[1].value);
        else if (keyword == "place" && positional(1) && positional(2))
            piece.locals.insert(t[2].value);
    }
}

void Compiler::startPiece(const SourceLine& line) {
    Args args(line, 1, m_errors, "");
    const std::string name = args.word();
    if (name.empty()) {
        args.error("piece takes a name");
        return;
    }
    if (m_pieces.count(name)) {
        args.error("piece \"" + name + "\" is defined twice");
        return;
    }
    PieceDef& piece = m_pieces[name];
    piece.name = name;
    piece.header = line;
    // The key=value pairs of the header are the piece's parameters with their default values.
    piece.params = args.remainingPairs();
    args.finish();
    // The pointer into m_pieces stays good while the piece is open, because lines then go to its
    // body and no other piece can be added.
    m_openPiece = &piece;
}

void Compiler::startLevel(const SourceLine& line) {
    finishLevel();
    Args args(line, 1, m_errors, "");
    m_level = std::make_unique<LevelRecord>();
    m_level->where = whereOf(line);
    m_level->theme = m_defaultTheme;
    m_level->backdrop = m_defaultBackdrop;
    // Labels are unique per level only. m_blockLabels holds indices into the current level's
    // blocks, so entries of the last level would point at the wrong ones.
    m_blockLabels.clear();
    m_labels.clear();
    long long slot = 0;
    const std::string slotText = args.word();
    if (!parseInteger(slotText, slot) || slot < 0 || slot >= LevelSet::kSlotCount) {
        args.error("level takes a slot 0-14 and a quoted name");
        // The level is still read with slot -1, so that its lines are checked as well.
        slot = -1;
    }
    if (!args.quoted(m_level->name))
        args.error("level takes a slot 0-14 and a quoted name");
    else if (!latin1Name(m_level->name, m_level->wideName))
        args.error("the level's name has characters beyond U+00FF (or is not UTF-8)");
    else if (m_level->wideName.size() > std::size_t(kMaxNameLength))
        args.error("the level's name is longer than 30 characters");
    args.value("id"); // the dump's note of the level id, which the file computes
    args.finish();
    m_level->slot = int(slot);
    if (slot >= 0) {
        const auto it = m_slots.find(int(slot));
        if (it != m_slots.end()) {
            args.error("slot " + std::to_string(slot) + " already holds the level of " +
                       it->second.file + ":" + std::to_string(it->second.number));
            // The earlier level keeps the slot; this one goes on without any.
            m_level->slot = -1;
        } else {
            m_slots[int(slot)] = m_level->where;
        }
    }
}

void Compiler::levelLine(const SourceLine& line) {
    const Token& first = line.tokens.front();
    const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
    if (keyword == "png") {
        // png lines hold bare hex tokens, so they are read without Args.
        pngLine(line);
        return;
    }
    Args args(line, 1, m_errors, "");
    if (keyword == "theme" || keyword == "backdrop") {
        long long n = 0;
        const std::string text = args.word();
        if (!parseInteger(text, n) || n < 0 || n > (keyword == "theme" ? 9 : 15))
            args.error(keyword + " takes a number (theme 0-9, backdrop 0-15)");
        else
            (keyword == "theme" ? m_level->theme : m_level->backdrop) = int(n);
    } else if (keyword == "preview") {
        previewLine(args);
    } else if (keyword == "order") {
        if (!args.flag("kept"))
            args.error("order takes \"kept\"");
        m_level->keepOrder = true;
    } else if (keyword == "hut" || keyword == "rail") {
        pathLine(args, keyword == "hut");
    } else if (keyword == "point") {
        pointLine(args);
    } else if (keyword == "car") {
        carLine(args);
    } else if (keyword == "block" || keyword == "group" || keyword == "place") {
        // A level's own lines take the same route as those of a piece, with an empty Placement.
        // The return skips finish() because placedLine makes and finishes its own Args.
        placedLine(line, Placement{});
        return;
    } else {
        args.error("\"" + (keyword.empty() ? first.key + "=" : keyword) +
                   "\" is not a line of a level");
    }
    args.finish();
}

// Reached from levelLine for direct lines and from placeLine for each line of a piece, so nested
// pieces recurse through here. where.trace goes to Args so that an error inside a piece can also
// tell where the piece was placed.
void Compiler::placedLine(const SourceLine& line, const Placement& where) {
    const Token& first = line.tokens.front();
    const std::string keyword = first.key.empty() && !first.quoted ? first.value : "";
    Args args(line, 1, m_errors, where.trace);
    if (keyword == "block")
        blockLine(args, where);
    else if (keyword == "group")
        groupLine(args, where);
    else if (keyword == "place")
        placeLine(args, where);
    else
        args.error("a piece holds only block, group and place lines");
    args.finish();
}

void Compiler::previewLine(Args& args) {
    if (args.flag("auto")) {
        m_level->previewAuto = true;
        return;
    }
    const std::string size = args.word();
    // "320x200" gives exactly two parts; a lone number or a third part is refused, as is a side
    // below 1 or above the limit.
    const std::vector<std::string> parts = splitList(size, 'x');
    long long w = 0;
    long long h = 0;
    if (parts.size() != 2 || !parseInteger(parts[0], w) || !parseInteger(parts[1], h) || w < 1 ||
        h < 1 || w > kMaxPreviewDimension || h > kMaxPreviewDimension) {
        args.error("preview takes \"auto\" or the picture's size WxH");
        return;
    }
    m_level->previewGiven = true;
    m_level->previewWidth = int(w);
    m_level->previewHeight = int(h);
}

void Compiler::pngLine(const SourceLine& line) {
    // The bytes may be spread over many png lines, all appended to one buffer; the place of the
    // first line is the one remembered.
    if (m_level->png.empty())
        m_level->pngWhere = whereOf(line);
    for (std::size_t i = 1; i < line.tokens.size(); ++i) {
        const Token& t = line.tokens[i];
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0'
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                          : -1;
        };
        // Each token must hold whole bytes, so a pair of digits cannot be split between two
        // tokens.
        if (!t.key.empty() || t.quoted || t.value.size() % 2 != 0) {
            error(line, "png takes hex bytes");
            return;
        }
        for (std::size_t k = 0; k < t.value.size(); k += 2) {
            const int hi = digit(t.value[k]);
            const int lo = digit(t.value[k + 1]);
            if (hi < 0 || lo < 0) {
                error(line, "png takes hex bytes");
                return;
            }
            // High digit first: "3F" gives 3 * 16 + 15 = 63.
            m_level->png.push_back(std::uint8_t(hi * 16 + lo));
        }
    }
}

// Reads one block and adds it to the level. Several settings are first derived and then overruled
// by a key read later, so the order of the steps matters. Errors do not stop the reading, and the
// record is added in any case.
void Compiler::blockLine(Args& args, const Placement& where) {
    BlockRecord record;
    record.where = whereOf(args.line(), where.trace);
    const std::string label = args.word({"floating"});
    record.label = where.label(label);
    auto e = std::make_unique<LevelElement>();
    e->type = 1;
    if (const std::string* t = args.value("type")) {
        if (!names().type(*t, e->type))
            args.error("\"" + *t + "\" is not a block type");
    }
    bool materialGiven = false;
    if (const std::string* m = args.value("material")) {
        materialGiven = true;
        if (!names().material(*m, e->material))
            args.error("\"" + *m + "\" is not a block material");
    }
    std::string materialNote;
    // A quoted name beside the material number is a cross-check on it, compared in normalised
    // form. It is skipped after an earlier error, so that one bad material is not reported twice.
    if (args.quoted(materialNote) && !args.failed()) {
        const std::string_view name = blockCatalogueIds().materialName(e->material);
        if (normalName(name) != normalName(materialNote))
            args.error("material " + std::to_string(e->material) + " is not \"" + materialNote +
                       "\"");
    }
    if (!materialGiven) {
        // Types with a material of their own may leave material= out and get 0; for the others it
        // is required.
        if (hasOwnMaterial(e->type))
            e->material = 0;
        else
            args.error("the block needs a material");
    }
    if (e->type == kRailTargetType && e->material != 0)
        args.error("a Rail Target has no material (material=-)");
    if (const std::string* n = args.value("n")) {
        const std::vector<std::string> parts = splitList(*n, 'x');
        long long c[3] = {0, 0, 0};
        bool ok = parts.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i)
            ok = parseInteger(parts[i], c[i]) && c[i] >= 1 && c[i] <= kMaxBricksPerAxis;
        if (!ok)
            args.error("n=" + *n + " is not three brick counts AxBxC of 1-255");
        else {
            e->nx = std::int16_t(c[0]);
            e->ny = std::int16_t(c[1]);
            e->nz = std::int16_t(c[2]);
        }
    }
    args.vec3("size", e->brickSize);
    // Written as "not above 0" so that a NaN fails as well.
    if (!(e->brickSize.x > 0.0f && e->brickSize.y > 0.0f && e->brickSize.z > 0.0f))
        args.error("a brick's size must be above 0 on every axis");
    // The extent follows from the bricks unless extent= below replaces it: n=3x1x2 with bricks of
    // 2 by 1 by 2 gives 6 by 1 by 4.
    e->extent = Vec3{e->brickSize.x * float(e->nx), e->brickSize.y * float(e->ny),
                     e->brickSize.z * float(e->nz)};
    args.vec3("extent", e->extent);
    Vec3 at;
    args.vec3("at", at);
    float heading = 0.0f;
    args.number("heading", heading);
    args.number("rowbase", e->rowBase);
    args.colour("tint", e->tint);
    const bool triangular = blockCatalogueIds().blockTypeSizeClass(e->type) == kSizeClassTriangle;
    // This is the place for a block without on=; with on= it is worked out again below, where at=
    // becomes an offset from the block beneath.
    e->position = where.map(at);
    e->setHeading(where.mapHeading(heading, triangular));
    if (const std::string* link = args.value("link"))
        record.linkLabel = where.reference(*link);
    if (const std::string* on = args.value("on")) {
        const std::string target = where.reference(*on);
        // Only blocks already read are in m_blockLabels, so the block below must come first in the
        // source. Groups are not in it and cannot be stood on.
        const auto it = m_blockLabels.find(target);
        if (it == m_blockLabels.end()) {
            args.error("on=" + *on + " names no block before this one");
        } else {
            // Offsets are turned with the frame but measured from the block below.
            const LevelElement& below = *m_level->blocks[it->second].element;
            // The block below is already in level coordinates, so the frame's own shift must come
            // out again: if map takes the origin to x = 100 and the offset 2 to 102, the block
            // lands 102 - 100 = 2 beside the one below.
            const Vec3 zero = where.map(Vec3{});
            const Vec3 turned = where.map(Vec3{at.x, 0.0f, at.z});
            e->position.x = tidy(below.position.x + turned.x - zero.x);
            e->position.z = tidy(below.position.z + turned.z - zero.z);
            // Stacks on the top face: a block below at height 4 with extent 3 and an at.y of 0
            // gives 7.
            e->position.y = tidy(below.position.y + below.extent.y + at.y);
            // on= also fills the link, so an explicit link= would compete for the same field.
            if (!record.linkLabel.empty())
                args.error("a block stands on one element: give on= or link=, not both");
            record.linkLabel = target;
        }
    }
    // Taken as written, without where.reference: huts are made only by the level's own lines, so
    // their labels have no prefix, even when used from a piece.
    if (const std::string* hut = args.value("hut"))
        record.hutLabel = *hut;
    if (args.flag("floating"))
        e->flags = 1;
    // Read after the floating flag, so an explicit flags= replaces what that set.
    long long flags = 0;
    if (args.integer("flags", 0, 255, flags))
        e->flags = std::uint32_t(flags);
    if (const std::string* group = args.value("group"))
        record.groupLabel = where.reference(*group);
    if (!record.hutLabel.empty() && e->type != kRailTargetType)
        args.error("only a Rail Target locks a hut (hut=)");
    if (e->type == kRailTargetType && record.hutLabel.empty())
        args.error("a Rail Target must lock a hut (hut=LABEL)");
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        m_labels.insert(record.label);
        // Stores an index, not a pointer, since the vector may move its records as it grows. It
        // equals the current size because the record is pushed at the end of this method.
        m_blockLabels[record.label] = m_level->blocks.size();
        // Outside pieces a label of "e" and digits also fixes the element's id: e17 gives 17,
        // while e0 and edge are plain labels. Labels in a piece are left out, as each copy would
        // otherwise claim the same id.
        if (!where.placed() && record.label.size() > 1 && record.label[0] == 'e' &&
            std::all_of(record.label.begin() + 1, record.label.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            long long id = 0;
            if (parseInteger(record.label.substr(1), id) && id > 0 && id <= 0xFFFFFFFFLL) {
                e->id = std::uint32_t(id);
                record.explicitId = true;
            }
        }
    }
    record.element = std::move(e);
    m_level->blocks.push_back(std::move(record));
}

// Reads a group much as blockLine reads a block, but its members are kept as labels and not looked
// up here, so they may be defined further down.
void Compiler::groupLine(Args& args, const Placement& where) {
    GroupRecord record;
    record.where = whereOf(args.line(), where.trace);
    record.label = where.label(args.word({"floating"}));
    auto g = std::make_unique<ElementGroup>(32);
    long long id = 0;
    if (args.integer("id", 1, 0xFFFFFFFFLL, id)) {
        g->id = std::uint32_t(id);
        record.explicitId = true;
    }
    const bool hasAt = args.vec3("at", record.position);
    const bool hasExtent = args.vec3("extent", record.extent);
    // Half a box has no use, so both keys must be there before the bounds count as explicit.
    if (hasAt != hasExtent)
        args.error("a group's box takes both at= and extent=, or neither");
    record.explicitBounds = hasAt && hasExtent;
    record.position = where.map(record.position);
    float heading = 0.0f;
    args.number("heading", heading);
    g->setHeading(where.mapHeading(heading, false));
    if (const std::string* n = args.value("n")) {
        const std::vector<std::string> parts = splitList(*n, 'x');
        long long c[3] = {0, 0, 0};
        bool ok = parts.size() == 3;
        // A count of 0 is allowed here, unlike for a block.
        for (std::size_t i = 0; ok && i < 3; ++i)
            ok = parseInteger(parts[i], c[i]) && c[i] >= 0 && c[i] <= 0xFFFF;
        if (!ok)
            args.error("n=" + *n + " is not three counts AxBxC");
        else {
            g->nx = std::int16_t(c[0]);
            g->ny = std::int16_t(c[1]);
            g->nz = std::int16_t(c[2]);
        }
    }
    args.vec3("size", g->brickSize);
    args.number("rowbase", g->rowBase);
    args.colour("tint", g->tint);
    if (const std::string* link = args.value("link"))
        record.linkLabel = where.reference(*link);
    if (args.flag("floating"))
        g->flags = 1;
    long long flags = 0;
    if (args.integer("flags", 0, 255, flags))
        g->flags = std::uint32_t(flags);
    if (const std::string* group = args.value("group"))
        record.groupLabel = where.reference(*group);
    if (const std::string* members = args.value("members")) {
        // An empty members= is accepted and makes a group without members; leaving the key out is
        // an error.
        if (!members->empty())
            for (const std::string& m : splitList(*members, ','))
                record.members.push_back(where.reference(m));
    } else {
        args.error("a group lists its members (members=a,b,...)");
    }
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        // Entered in m_labels only, which keeps the label unique among blocks and paths too.
        m_labels.insert(record.label);
    }
    record.group = std::move(g);
    m_level->groups.push_back(std::move(record));
}

// Replays a piece's body once per copy. It finds the piece, reads the placement, fills in the
// parameters and only then makes records, so an error in the place line or its parameters adds
// nothing to the level.
void Compiler::placeLine(Args& args, const Placement& where) {
    // The flag words are passed so that they are not taken for a name when the name or label is
    // left out.
    const std::string name = args.word({"mirror", "twin"});
    const auto it = m_pieces.find(name);
    if (it == m_pieces.end()) {
        args.error(name.empty() ? "place takes a piece's name" : "no piece is called \"" + name +
                                                                   "\"");
        args.finish();
        return;
    }
    const PieceDef& piece = it->second;
    // Ends the recursion when a piece places itself, directly or through others.
    if (where.depth >= kMaxPlaceDepth) {
        args.error("pieces place each other too deep");
        return;
    }
    const std::string label = args.word({"mirror", "twin"});
    Vec3 at;
    args.vec3("at", at);
    float heading = 0.0f;
    args.number("heading", heading);
    const bool mirror = args.flag("mirror");
    const bool twin = args.flag("twin");
    long long count = 1;
    args.integer("count", 1, kMaxPlaceCount, count);
    Vec3 step;
    args.vec3("step", step);
    float turn = 0.0f;
    args.number("turn", turn);
    // Starts from the defaults of the piece's header. The placement keys have been read by now, so
    // the pairs that remain must be parameters, and an unknown one is an error.
    std::map<std::string, std::string> params(piece.params.begin(), piece.params.end());
    for (const auto& [key, value] : args.remainingPairs()) {
        if (!params.count(key)) {
            args.error("piece \"" + name + "\" has no parameter \"" + key + "\"");
            continue;
        }
        params[key] = value;
    }
    if (args.failed())
        return;
    // Longest names first, so that $ab is not read as $a followed by b.
    std::vector<std::pair<std::string, std::string>> substitutions(params.begin(), params.end());
    std::sort(substitutions.begin(), substitutions.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto substitute = [&](std::string text, const SourceLine& from, bool& bad) {
        for (const auto& [key, value] : substitutions) {
            const std::string mark = "$" + key;
            // The search goes on behind the inserted value, so a value that contains its own mark
            // does not loop forever. With w=3, "2x$w" becomes "2x3".
            for (std::size_t p = text.find(mark); p != std::string::npos;
                 p = text.find(mark, p + value.size()))
                text.replace(p, mark.size(), value);
        }
        // A "$" still left names no parameter; bad limits this to one error per place line.
        if (text.find('$') != std::string::npos && !bad) {
            bad = true;
            error(from, "\"" + text + "\" names a parameter that piece \"" + name + "\" lacks");
        }
        return text;
    };
    // Works on a copy, so the stored body keeps its marks for the next placement. Only token
    // values are filled in, not keys.
    std::vector<SourceLine> body = piece.body;
    bool bad = false;
    for (SourceLine& line : body)
        for (Token& t : line.tokens)
            t.value = substitute(t.value, line, bad);
    if (bad)
        return;

    // Without a label the prefix is "_" and a number from the level's counter, so that two unnamed
    // placements of a piece do not produce the same labels.
    const std::string base =
        label.empty() ? "_" + std::to_string(m_level->autoPrefix++) : where.label(label);
    // The second round, run only for twin, makes the mirrored counterparts of all the copies.
    for (int copy = 0; copy < (twin ? 2 : 1); ++copy) {
        for (long long i = 0; i < count; ++i) {
            Placement inner;
            // With at.x = 10, step.x = 4 and count=3 the copies stand at 10, 14 and 18; turn=15
            // adds 0, 15 and 30 to the heading.
            const Vec3 local{at.x + step.x * float(i), at.y + step.y * float(i),
                             at.z + step.z * float(i)};
            const float localHeading = heading + turn * float(i);
            inner.origin = where.map(local);
            inner.heading = where.mapHeading(localHeading, false);
            // Two mirrors cancel out: a mirrored piece inside a mirrored piece is the right way
            // round again.
            inner.mirror = where.mirror != mirror;
            // A place line of the level itself has no outer frame, so its values already are level
            // coordinates.
            if (!where.placed()) {
                inner.origin = local;
                inner.heading = normalHeading(localHeading);
            }
            // Applied after the outer frame, so the twin is reflected across the level's x = 0
            // plane and not the piece's own: x = 12 with heading 30 becomes -12 with -30.
            if (copy == 1) {
                inner.origin.x = tidy(-inner.origin.x);
                inner.heading = normalHeading(-inner.heading);
                inner.mirror = !inner.mirror;
            }
            inner.prefix = base;
            // For label "t", copy 1 of several gets the prefix "t_1." and its twin "t_1_m."; a
            // single copy gets "t." and "t_m.".
            if (count > 1)
                inner.prefix.append("_").append(std::to_string(i));
            inner.prefix.append(copy == 1 ? "_m." : ".");
            inner.locals = &piece.locals;
            inner.depth = where.depth + 1;
            // The innermost piece comes first and the outer trace is appended, so an error reads
            // from the inside out.
            inner.trace = " (in piece \"" + name + "\" placed at " + args.line().file + ":" +
                          std::to_string(args.line().number) + ")" + where.trace;
            for (const SourceLine& line : body)
                placedLine(line, inner);
        }
    }
}

// Huts and rails share one record type, and hut decides which keys are read. Neither can stand in
// a piece, so the label is used without a prefix.
void Compiler::pathLine(Args& args, bool hut) {
    PathRecord record;
    record.where = whereOf(args.line());
    record.hut = hut;
    record.label = args.word();
    if (!record.label.empty()) {
        if (m_labels.count(record.label))
            args.error("label \"" + record.label + "\" is used twice");
        m_labels.insert(record.label);
    }
    args.vec3("at", record.position);
    if (hut) {
        if (const std::string* colours = args.value("colours")) {
            const std::vector<std::string> parts = splitList(*colours, ',');
            if (parts.size() != 2 || !parseHex32(parts[0], record.colourA) ||
                !parseHex32(parts[1], record.colourB))
                args.error("colours= takes two colours AARRGGBB,AARRGGBB");
        }
        args.integer("end", 0, Hut::kMaxEndKind, record.endKind);
    } else {
        args.integer("speed", 0, 15, record.speed);
        if (const std::string* mode = args.value("mode")) {
            if (*mode == "bounce" || *mode == "wrap")
                record.backAndForth = *mode == "bounce";
            else
                args.error("mode= is bounce or wrap");
        }
        if (const std::string* carry = args.value("carry")) {
            if (*carry == "fixed" || *carry == "turn")
                record.fixedOrientation = *carry == "fixed";
            else
                args.error("carry= is fixed or turn");
        }
    }
    // Added even after an error, so that the point and car lines that follow find their path.
    m_level->paths.push_back(std::move(record));
}

void Compiler::pointLine(Args& args) {
    if (m_level->paths.empty()) {
        args.error("a point belongs to a hut or a rail");
        return;
    }
    // Points join the path read last, huts and rails alike.
    PathRecord& path = m_level->paths.back();
    PointRecord point;
    point.where = whereOf(args.line());
    const std::string text = args.word();
    if (!parseVec3(text, point.at))
        args.error("point takes its place x,y,z");
    // hasHeading and hasKind tell a value that was given as 0 from one left out.
    point.hasHeading = args.integer("heading", -32768, 32767, point.heading);
    point.hasKind = args.integer("kind", 0, 255, point.kind);
    args.integer("tangent", 0, 255, point.tangent);
    if (path.points.size() >= std::size_t(PathPointList::kMaxPoints))
        args.error("a path holds at most 32 points");
    else
        path.points.push_back(point);
}

void Compiler::carLine(Args& args) {
    // Only the latest path counts: a car after a hut is refused even if a rail came before that
    // hut.
    if (m_level->paths.empty() || m_level->paths.back().hut) {
        args.error("a car belongs to a rail");
        return;
    }
    CarRecord car;
    car.where = whereOf(args.line());
    args.number("pos", car.position);
    if (const std::string* dir = args.value("dir")) {
        if (*dir == "fwd" || *dir == "back")
            car.direction = *dir == "back" ? 1u : 0u;
        else
            args.error("dir= is fwd or back");
    }
    if (const std::string* carries = args.value("carries")) {
        // An empty carries= means no load. The labels are stored unchecked, so they may name
        // blocks further down.
        if (!carries->empty())
            car.carries = splitList(*carries, ',');
    }
    m_level->paths.back().cars.push_back(std::move(car));
}

} // namespace levelc::detail
