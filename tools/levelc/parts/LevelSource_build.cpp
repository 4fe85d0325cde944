/*
 * Turns the records gathered from the source lines into Level objects, then checks the finished
 * set. The two public functions empty the set, split the source into lines and pass them to
 * compileLines, which runs a Compiler and then its finishSet if nothing failed. For each level,
 * finishLevel has buildLevel resolve labels into ids, parents and hut numbers, settles the preview
 * and stores the level in its slot. finishSet measures the levels, applies the built-in rules and
 * paints the pictures, in that order. Failure is signalled by growth of the shared error list, so
 * building goes on after most problems and one run can report several.
 */
#include "tools/levelc/parts/LevelSource_local.h"

namespace levelc {

namespace detail {

// Heading of the path at point i when the source leaves it out: along the chord to the next
// point (from the previous one at the last point), in whole degrees 0..359, 0 along +z and 90
// along +x.
std::int16_t defaultHeading(const std::vector<PointRecord>& points, std::size_t i) {
    // The last point has no next one, so it reuses the segment that ends there: of 3 points, i = 2
    // gives from = 1. With a single point i - 1 would wrap around, so callers must pass at least
    // 2; buildLevel tests that first.
    const std::size_t from = i + 1 < points.size() ? i : i - 1;
    const Vec3 d = vec3Sub(points[from + 1].at, points[from].at);
    // Height is ignored, so two points straight above each other have no direction and get 0.
    if (d.x == 0.0f && d.z == 0.0f)
        return 0;
    // The arguments are x then z, which puts 0 along +z. A step of (10, 0, 0) gives 90; a step of
    // (-10, 0, 0) gives -90, which the wrap below turns into 270.
    long h = std::lround(std::atan2(double(d.x), double(d.z)) * 180.0 / 3.14159265358979323846);
    h %= 360;
    if (h < 0)
        h += 360;
    return std::int16_t(h);
}

// Whether the level's bytes fit the largest body a level may have in a set file.
bool fitsLevelBody(const Level& level) {
    std::vector<std::uint8_t> buffer(std::size_t(kMaxLevelBody) + 8);
    MemoryStream stream(buffer.data(), 0, int(buffer.size()), true);
    stream.useBigEndian();
    // A trial write into a bounded buffer: running past its end is expected to arrive as an
    // IOException, which here means "too large" and not a failure. The bytes are thrown away.
    try {
        level.write(stream);
    } catch (const IOException&) {
        return false;
    }
    return true;
}

// The label a source gives the n-th hut or group when it names none: "h3", "g2".
std::string numberedLabel(char kind, int n) {
    std::string label(1, kind);
    label += std::to_string(n);
    return label;
}

// The steps depend on each other: ids before links, links before the elements move into the level,
// all groups known before members, members before bounds. Returns true when this level added no
// error; a false return can leave the level partly built.
bool Compiler::buildLevel(LevelRecord& record, Level& level) {
    const std::size_t errorsBefore = m_errors.size();
    level.setName(record.wideName.c_str());
    level.setTheme(record.theme);
    level.setBackdrop(record.backdrop);
    level.loaded = true;

    // The element list: in height order, ties (and everything, with "order kept") as written.
    std::vector<BlockRecord*> order;
    for (BlockRecord& b : record.blocks)
        order.push_back(&b);
    // Only the pointers are sorted; record.blocks stays as written. Heights 2, 0, 2 come out as
    // the second block, then the first, then the third.
    if (!record.keepOrder)
        std::stable_sort(order.begin(), order.end(),
                         [](const BlockRecord* a, const BlockRecord* b) {
                             return a->element->position.y < b->element->position.y;
                         });
    std::uint32_t nextId = 1;
    std::set<std::uint32_t> ids;
    // Explicit ids are claimed in a pass of their own, so that an automatic id cannot collide with
    // one written further down. Gaps are not filled: with ids 3 and 10 given, the first block
    // without one gets 11.
    for (const BlockRecord* b : order)
        if (b->explicitId) {
            if (!ids.insert(b->element->id).second)
                error(b->where, "element id " + std::to_string(b->element->id) + " is used twice");
            nextId = std::max(nextId, b->element->id + 1);
        }
    for (BlockRecord* b : order)
        if (!b->explicitId)
            b->element->id = nextId++;
    // These are raw pointers to the elements, and they are still used for groups, links and cars
    // after ownership has moved to the level.
    std::map<std::string, LevelElement*> byLabel;
    for (BlockRecord* b : order)
        if (!b->label.empty())
            byLabel[b->label] = b->element.get();

    // Huts and rails are numbered by their order; Rail Targets name their hut.
    std::map<std::string, int> hutNumbers;
    int hutNumber = 0;
    // Rails do not advance the count: hut, rail, hut gives h1 and h2. A hut with its own label can
    // be named by either form.
    for (const PathRecord& p : record.paths)
        if (p.hut) {
            ++hutNumber;
            hutNumbers[numberedLabel('h', hutNumber)] = hutNumber;
            if (!p.label.empty())
                hutNumbers[p.label] = hutNumber;
        }
    for (BlockRecord* b : order) {
        LevelElement& e = *b->element;
        // Ids must be final by now, because the link stores the target's id and not its label.
        // Only blocks are looked up, so a group's label is refused here.
        if (!b->linkLabel.empty()) {
            const auto it = byLabel.find(b->linkLabel);
            long long n = 0;
            if (it != byLabel.end())
                e.link = it->second->id;
            else if (b->linkLabel.size() > 1 && b->linkLabel[0] == 'e' &&
                     parseInteger(b->linkLabel.substr(1), n) && n > 0 && n <= 0xFFFFFFFFLL)
                e.link = std::uint32_t(n); // a dumped link that names no element
            else
                error(b->where, "link=" + b->linkLabel + " names no block");
        }
        if (!b->hutLabel.empty()) {
            const auto it = hutNumbers.find(b->hutLabel);
            if (it == hutNumbers.end())
                error(b->where, "hut=" + b->hutLabel + " names no hut of the level");
            else if (it->second > 255)
                error(b->where, "a Rail Target locks one of the first 255 huts");
            else
                e.hutLink = std::uint8_t(it->second);
        }
    }
    // The place is noted before the move, since b->element is null afterwards. From here on,
    // blocks must be reached through byLabel.
    for (BlockRecord* b : order) {
        record.elementWhere[b->element.get()] = b->where;
        level.append(std::move(b->element));
    }

    // Groups in the order written; members by label (groups also by their number g<n>).
    std::map<std::string, ElementGroup*> groupsByLabel;
    int groupNumber = 0;
    // Every group is entered before any member is resolved, so a group may list one that is
    // written later.
    for (GroupRecord& g : record.groups) {
        ++groupNumber;
        groupsByLabel[numberedLabel('g', groupNumber)] = g.group.get();
        if (!g.label.empty())
            groupsByLabel[g.label] = g.group.get();
    }
    // What a member or carried label names: a block, else a group; null for neither.
    const auto labelled = [&](const std::string& label) -> LevelElement* {
        if (const auto e = byLabel.find(label); e != byLabel.end())
            return e->second;
        if (const auto g = groupsByLabel.find(label); g != groupsByLabel.end())
            return g->second;
        return nullptr;
    };
    // Group ids continue after the blocks' ids and after any explicit group id: blocks up to 12
    // and a group with id=20 make the next automatic group id 21.
    std::uint32_t nextGroupId = nextId;
    for (GroupRecord& g : record.groups)
        if (g.explicitId)
            nextGroupId = std::max(nextGroupId, g.group->id + 1);
    for (GroupRecord& g : record.groups) {
        if (!g.explicitId)
            g.group->id = nextGroupId++;
        ElementGroup* group = g.group.get();
        for (const std::string& m : g.members) {
            LevelElement* const member = labelled(m);
            if (!member) {
                error(g.where, "member " + m + " names no block or group");
                continue;
            }
            // An element has one parent, so the first group to list it keeps it. This also catches
            // a label repeated within one members list, and a group that lists itself.
            if (member == group || member->parent) {
                error(g.where, "member " + m + " already belongs to a group");
                continue;
            }
            member->parent = group;
            group->children.push_back(member);
        }
        if (group->childCount() > group->capacity())
            group->reserve(group->childCount());
    }
    // The dump's group= notes must agree with the members.
    const auto checkParent = [&](const Where& where, const LevelElement* e,
                                 const std::string& label) {
        if (label.empty())
            return;
        const auto it = groupsByLabel.find(label);
        if (it == groupsByLabel.end() || e->parent != it->second)
            error(where, "group=" + label + " does not list this one as a member");
    };
    for (BlockRecord* b : order)
        checkParent(b->where, byLabel.count(b->label) ? byLabel[b->label] : nullptr, b->groupLabel);
    for (GroupRecord& g : record.groups) {
        checkParent(g.where, g.group.get(), g.groupLabel);
        // Unlike a block's link, a group's link has no fallback to a bare number: the label must
        // belong to a block of this level.
        if (!g.linkLabel.empty()) {
            const auto it = byLabel.find(g.linkLabel);
            if (it == byLabel.end())
                error(g.where, "link=" + g.linkLabel + " names no block");
            else
                g.group->link = it->second->id;
        }
    }
    // Bounds are computed only for groups that have no parent and no bounds in the source. Written
    // bounds are applied in the next loop, after these updates, so the source's values are the
    // ones that stay.
    for (GroupRecord& g : record.groups)
        if (!g.explicitBounds && !g.group->parent)
            g.group->updateBounds();
    for (GroupRecord& g : record.groups) {
        if (g.explicitBounds) {
            g.group->position = g.position;
            g.group->extent = g.extent;
        }
        g.group->storeRelativeTransform();
    }
    for (GroupRecord& g : record.groups) {
        if (g.group->childCount() == 0)
            error(g.where, "the group has no members");
        level.append(std::move(g.group));
    }

    // Huts and rails.
    for (PathRecord& p : record.paths) {
        // defaultHeading needs two points, so a shorter path is reported and skipped, and the
        // remaining paths are still built.
        if (p.points.size() < 2) {
            error(p.where, std::string(p.hut ? "a hut" : "a rail") + " needs at least 2 points");
            continue;
        }
        PathPointList path;
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            const PointRecord& src = p.points[i];
            PathPoint& pt = path.points[i];
            pt.x = src.at.x;
            pt.y = src.at.y;
            pt.z = src.at.z;
            pt.heading = src.hasHeading ? std::int16_t(src.heading) : defaultHeading(p.points, i);
            pt.kind = std::uint8_t(src.kind);
            pt.tangent = std::uint8_t(src.tangent);
        }
        path.count = int(p.points.size());
        // Segments lie between neighbouring points: 5 points make 4 segments.
        path.segments = path.count - 1;
        if (p.hut) {
            auto hut = std::make_unique<Hut>();
            hut->position = p.position;
            hut->colourA = p.colourA;
            hut->colourB = p.colourB;
            hut->endKind = std::uint8_t(p.endKind);
            // A hut's end= value becomes the kind of its last point, unless that point was written
            // with its own kind=. With end=3 and no kind on the last point, that point gets kind
            // 3.
            if (!p.points.back().hasKind)
                path.points[path.count - 1].kind = hut->endKind;
            hut->path = path;
            level.addHut(std::move(hut));
            continue;
        }
        auto rail = std::make_unique<Rail>();
        rail->position = p.position;
        rail->path = path;
        rail->speed = std::uint32_t(p.speed);
        rail->backAndForth = p.backAndForth;
        rail->fixedOrientation = p.fixedOrientation;
        for (const CarRecord& c : p.cars) {
            RailCar* car = rail->addCar();
            car->position = c.position;
            car->direction = c.direction;
            // A label that is unknown or already carried is reported and left out; the car's other
            // labels are still attached.
            for (const std::string& label : c.carries) {
                LevelElement* const carried = labelled(label);
                if (!carried)
                    error(c.where, "carries=" + label + " names no block or group");
                else if (car->carries(carried))
                    error(c.where, label + " is carried twice by the car");
                else
                    car->attach(carried);
            }
        }
        level.addRail(std::move(rail));
    }
    return m_errors.size() == errorsBefore;
}

// The rules of a built-in set: a problem about an element is reported where the element was
// written, any other problem at the level it names (or the set's line).
void Compiler::checkRules() {
    // Each problem is plain text, so its place is recovered by parsing phrases such as "slot 3:"
    // and "element e12". If the wording of checkBuiltInLevelSet changes, these searches must
    // change with it, or messages fall back to a less exact line.
    const std::vector<std::string> problems = checkBuiltInLevelSet(m_set, m_options.bank);
    for (const std::string& problem : problems) {
        long long slot = -1;
        const std::size_t colon = problem.find(':');
        // For "slot 3: ..." the colon is at index 6, so the text from index 5 with length 1 is
        // "3". The lookup in m_slots also ensures that m_elementWhere is indexed only with a slot
        // recorded there.
        if (problem.rfind("slot ", 0) != 0 || colon == std::string::npos ||
            !parseInteger(problem.substr(5, colon - 5), slot) || !m_slots.count(int(slot))) {
            m_errors.push_back(m_setWhere.at(problem));
            continue;
        }
        const Where* where = &m_slots[int(slot)];
        const std::size_t mark = problem.find("element e", colon);
        if (mark != std::string::npos) {
            // "element e" is 9 characters long, so the digits start at mark + 9. Only the first
            // element mentioned is used; if its id is not known, the message stays at the level's
            // line.
            std::size_t end = mark + 9;
            while (end < problem.size() && problem[end] >= '0' && problem[end] <= '9')
                ++end;
            long long id = 0;
            if (parseInteger(problem.substr(mark + 9, end - mark - 9), id)) {
                const auto it = m_elementWhere[slot].find(std::uint32_t(id));
                if (it != m_elementWhere[slot].end())
                    where = &it->second;
            }
        }
        error(*where, problem);
    }
}

// Does nothing when no level is open. Taking the record out of m_level closes the level, so a
// second call has no effect.
void Compiler::finishLevel() {
    if (!m_level)
        return;
    std::unique_ptr<LevelRecord> record = std::move(m_level);
    auto level = std::make_unique<Level>();
    // Places are keyed by id here because the rule messages name elements by id. They are kept
    // only for a level that built without errors and has a usable slot to index with.
    if (buildLevel(*record, *level) && record->slot >= 0)
        for (const auto& [element, where] : record->elementWhere)
            m_elementWhere[record->slot][element->id] = where;

    if (record->previewAuto && !record->png.empty())
        error(record->where, "the level gives its preview twice (auto and png)");
    if (!record->png.empty()) {
        PixelImage image;
        // The size is compared only when the source stated one: a stated 128x92 with a 64x46
        // picture is an error, while without a stated size the picture's own size is accepted.
        if (!image.loadPngMemory(record->png.data(), record->png.size()))
            error(record->pngWhere, "the png bytes are not a picture");
        else if (record->previewGiven &&
                 (image.width != record->previewWidth || image.height != record->previewHeight))
            error(record->pngWhere, "the picture is " + std::to_string(image.width) + "x" +
                                        std::to_string(image.height) + ", not the preview's " +
                                        std::to_string(record->previewWidth) + "x" +
                                        std::to_string(record->previewHeight));
        else
            level->preview = std::move(image);
    } else if (!record->previewAuto) {
        error(record->where, "the level has no preview (preview auto, or its png bytes)");
    } else if (!m_options.previews) {
        error(record->where, "preview auto needs the preview painter (levelc --data DIR)");
    }
    // A level with a negative slot is still built and its preview checked, so its errors get
    // reported, but there is nowhere to store it.
    if (record->slot < 0)
        return;
    m_autoPreview[record->slot] = record->previewAuto;
    // The level is stored even if it had errors, so after a failed compile the set may hold
    // incomplete levels and must not be used.
    m_set.setLevelAt(record->slot, std::move(level));
}

// Once the whole set has read cleanly: the levels' sizes, the built-in rules, then the pictures.
void Compiler::finishSet() {
    if (!m_errors.empty())
        return;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        Level* level = m_set.levelAt(slot);
        if (!level)
            continue;
        if (m_autoPreview[slot]) {
            // The size test needs a picture of the final size; any will do until it is drawn.
            level->preview.width = kPreviewSizeWidth;
            level->preview.height = kPreviewSizeHeight;
            // make_unique zeroes the array, so the temporary picture is 128 x 92 = 11776 equal
            // pixels.
            level->preview.pixels = std::make_unique<std::uint32_t[]>(
                std::size_t(kPreviewSizeWidth) * std::size_t(kPreviewSizeHeight));
        }
        if (!fitsLevelBody(*level))
            error(m_slots[slot], "the level does not fit the 65535 bytes a level may take");
    }
    if (m_options.bank != -2)
        checkRules();
    // Painting comes last and is skipped once a size or rule problem is known.
    if (!m_errors.empty())
        return;
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        Level* level = m_set.levelAt(slot);
        if (!level || !m_autoPreview[slot])
            continue;
        std::string problem;
        // previews cannot be null here: finishLevel reports an automatic preview without a painter
        // as an error, and an error ends this function before the painting loop.
        if (!m_options.previews->paint(*level, problem)) {
            error(m_slots[slot], "the preview cannot be drawn: " + problem);
            continue;
        }
        // The drawn picture may compress less well than the stand-in: measure again.
        if (!fitsLevelBody(*level))
            error(m_slots[slot], "with its preview the level does not fit the 65535 bytes a "
                                 "level may take");
    }
}

bool compileLines(const std::vector<SourceLine>& lines, const CompileOptions& options,
                  LevelSet& set, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    Compiler compiler(options, set, errors);
    compiler.run(lines);
    // Measuring and painting need complete levels, so they are skipped after a reading or building
    // error. Whatever finishSet reports still counts in the result below.
    if (errors.size() == before)
        compiler.finishSet();
    return errors.size() == before;
}

} // namespace detail

bool compileLevelText(const std::string& fileName, const std::string& text,
                      const CompileOptions& options, LevelSet& set,
                      std::vector<std::string>& errors) {
    // The set is emptied before anything is read, so its old content is lost even when the compile
    // fails.
    set.clear();
    set.name.assign(u"");
    const std::size_t before = errors.size();
    std::vector<SourceLine> lines;
    readSourceLines(fileName, text, lines, errors);
    // Lines that did not read cleanly are not compiled, which avoids follow-on errors from a
    // damaged source.
    if (errors.size() != before)
        return false;
    return detail::compileLines(lines, options, set, errors);
}

bool compileLevelSource(const std::string& path, const CompileOptions& options, LevelSet& set,
                        std::vector<std::string>& errors) {
    set.clear();
    set.name.assign(u"");
    const std::size_t before = errors.size();
    std::vector<SourceLine> lines;
    // Both tests are needed to stop on a false return and on errors added while the call itself
    // returned true.
    if (!readSourceFile(path, lines, errors) || errors.size() != before)
        return false;
    return detail::compileLines(lines, options, set, errors);
}

} // namespace levelc
