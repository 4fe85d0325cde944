// Checks over the whole merged definition: what the reader would refuse, what the game's code
// relies on, and the traps that compile but cannot work.

#include <algorithm>
#include <functional>

#include "tools/uic/compiler/UicCompiler_local.h"

namespace uic {

namespace {

// Both pointers refer into the trees and infos being walked, so an Ancestor is good only while
// those maps stay unchanged. The walk pops each one when its subtree is done, so a visitor must
// not keep them.
struct Ancestor {
    const UieElement* element;
    const ElementInfo* info;
};

// Calls visit(element, info, tree, isRoot, ancestors) for every element of every tree, an
// element before its children; ancestors runs from the tree's root to the parent.
void forEachElement(const std::map<int, UieElement>& trees, const std::map<int, ElementInfo>& infos,
                    const std::function<void(const UieElement&, const ElementInfo&, int, bool,
                                             const std::vector<Ancestor>&)>& visit) {
    // One shared stack serves all trees. It is empty again whenever a tree's walk ends, and that
    // is why an empty stack identifies a root in the call to visit.
    std::vector<Ancestor> ancestors;
    std::function<void(const UieElement&, const ElementInfo&, int)> walk =
        [&](const UieElement& e, const ElementInfo& info, int tree) {
            // The visitor runs before the element is pushed, so the ancestors it sees exclude the
            // element itself: for a grandchild of the root they are the root, then the parent.
            visit(e, info, tree, ancestors.empty(), ancestors);
            ancestors.push_back({&e, &info});
            for (std::size_t i = 0; i < e.children.size(); ++i) {
                // The element tree and the info tree are walked in step by child index. Each info
                // must therefore have at least as many children as its element, in the same order,
                // or this reads out of range.
                walk(e.children[i], info.children[i], tree);
            }
            ancestors.pop_back();
        };
    for (const auto& [n, tree] : trees) {
        // Each tree index must also be present in infos, because at() throws for one that is
        // missing.
        walk(tree, infos.at(n), n);
    }
}

// Whether an element of this kind (and wave) is of the kind a declaration asks for.
bool kindMatches(const std::string& word, const UieElement& e) {
    // Two kind numbers count as labels, 3 and 9. The word "label" accepts either one, while
    // "clabel" in the table below accepts 9 alone.
    const bool label = e.kind == 3 || e.kind == 9;
    if (word == "image") {
        return e.kind == 1 || e.kind == 8;
    }
    if (word == "label") {
        return label;
    }
    if (word == "wavelabel") {
        return label && e.wave != 0;
    }
    static const std::map<std::string, int> exact = {
        {"element", 0}, {"fill", 2},   {"states", 4},     {"scalegroup", 5},
        {"shape", 6},   {"clabel", 9}, {"statepanel", 7}, {"recordlist", 10}};
    // The word must be one handled above or present in the table, since at() throws on anything
    // else. The caller filters out a declaration with an empty kind before asking.
    return exact.at(word) == e.kind;
}

const char* kindWordOf(const UieElement& e) {
    // Indexed by kind number, so the order of the words matters. Kinds 1 and 8 share a wording, as
    // do 3 and 9, and the range test below covers exactly these eleven entries.
    static const char* const words[] = {
        "an element", "an image",      "a fill",   "a label", "a states panel", "a scale group",
        "a shape",    "a state panel", "an image", "a label", "a record list"};
    return e.kind >= 0 && e.kind <= 10 ? words[e.kind] : "an element";
}

} // namespace

// Gaps count too: trees 0, 1 and 5 give 6, and a declared count of 8 raises that to 8. The checks
// use this number as the border between ids that mean a whole tree and ids that mean an element's
// name id.
int Compiler::treeCount() const {
    const int defined = m_trees.empty() ? 0 : m_trees.rbegin()->first + 1;
    const auto it = m_counts.find(kTrees);
    return std::max(defined, it == m_counts.end() ? 0 : it->second.first);
}

// An id below the tree count is described as a tree even if some element carries the same number,
// matching how the checks resolve ids. The name maps are keyed by name, so finding a name for a
// number takes a scan, and the first match in map order is used.
std::string Compiler::describeElement(int id) const {
    if (id >= 0 && id < treeCount()) {
        for (const auto& [name, named] : m_names[kTrees]) {
            if (named.value == id) {
                return "tree " + std::to_string(id) + " (" + name + ")";
            }
        }
        return "tree " + std::to_string(id);
    }
    for (const auto& [name, named] : m_elementNames) {
        if (named.value == id) {
            return "element " + std::to_string(id) + " (" + name + ")";
        }
    }
    return "element " + std::to_string(id);
}

void Compiler::checkReferences() {
    for (const Pending& p : m_pending) {
        // A reference whose field permits "none" stores -1, which has no table entry to look up.
        // Without the flag, -1 falls through and is reported like any other undefined index.
        if (p.allowNone && p.value == -1) {
            continue;
        }
        // Only entries a source defined count. An index that assemble() would merely fill with a
        // placeholder is still an error when something refers to it.
        if (!m_defined[p.table].count(p.value)) {
            error(p.at, p.what + " " + std::to_string(p.value) + ": " + kTableNames[p.table] + " " +
                            std::to_string(p.value) + " is not defined");
        }
    }
    // Gathered from the elements of all trees, at any depth. Unnamed elements put 0 into the set
    // as well, so the lookup below has to refuse id 0 explicitly.
    std::set<int> carried;
    forEachElement(m_trees, m_treeInfos,
                   [&](const UieElement& e, const ElementInfo&, int, bool,
                       const std::vector<Ancestor>&) { carried.insert(e.nameId); });
    const int trees = treeCount();
    for (const ElementRef& r : m_elementRefs) {
        // The tree range is tried first and is final: with 12 trees, id 7 must be a defined tree
        // 7, and an element carrying name id 7 would not satisfy it. Ids from 12 up are looked for
        // among the name ids.
        if (r.id >= 0 && r.id < trees) {
            if (!m_trees.count(r.id)) {
                error(r.at, "element id " + std::to_string(r.id) + " names tree " +
                                std::to_string(r.id) + ", which is not defined");
            }
        } else if (r.id == 0 || !carried.count(r.id)) {
            error(r.at, "element id " + std::to_string(r.id) +
                            " finds no tree and no element with that name id");
        }
    }
}

void Compiler::checkElementIds() {
    const int trees = treeCount();
    // Name ids given twice are reported at the later place in the sources, whatever the trees'
    // order.
    std::vector<std::pair<Where, int>> given;
    forEachElement(
        m_trees, m_treeInfos,
        [&](const UieElement& e, const ElementInfo& info, int, bool, const std::vector<Ancestor>&) {
            if (e.nameId != 0) {
                given.emplace_back(info.at, e.nameId);
            }
        });
    // Sorting by file and then line makes the later source position the duplicate. A stable sort
    // keeps elements on the same line in walk order, so the messages come out the same on each
    // run.
    std::stable_sort(given.begin(), given.end(), [](const auto& a, const auto& b) {
        return a.first.file != b.first.file ? a.first.file < b.first.file
                                            : a.first.line < b.first.line;
    });
    std::map<int, Where> carriers;
    for (const auto& [at, id] : given) {
        const auto first = carriers.find(id);
        if (first != carriers.end()) {
            error(at, "name id " + std::to_string(id) + " is already given to the element at " +
                          place(first->second));
        } else {
            // Only the first carrier is stored, so a third element with the same id is also
            // reported against the first place, not against the second.
            carriers[id] = at;
        }
    }
    forEachElement(
        m_trees, m_treeInfos,
        [&](const UieElement& e, const ElementInfo& info, int tree, bool isRoot,
            const std::vector<Ancestor>&) {
            if (e.nameId == 0) {
                return;
            }
            // With 12 trees, a nested element with name id 5 is unreachable because a search for 5
            // stops at tree 5. The root of tree 5 may carry 5, since both readings then lead to
            // the same element.
            if (e.nameId > 0 && e.nameId < trees && !(isRoot && tree == e.nameId)) {
                error(info.at, "name id " + std::to_string(e.nameId) +
                                   " can never be found: ids below the tree count (" +
                                   std::to_string(trees) + ") name whole trees");
            }
            // A declaration without a kind puts no limit on the element, and an id without a
            // declaration is not checked for kind.
            const auto d = m_declarations.find(e.nameId);
            if (d != m_declarations.end() && !d->second.kind.empty() &&
                !kindMatches(d->second.kind, e)) {
                error(info.at,
                      describeElement(e.nameId) + " is " + kindWordOf(e) +
                          (e.wave == 0 && d->second.kind == "wavelabel" ? " without a wave" : "") +
                          ", but it is declared as kind " + d->second.kind + " at " +
                          place(d->second.at));
            }
        });
}

void Compiler::checkTemplates() {
    // Works on a copy, so adding trees 1 and 2 leaves the recorded set as it was. Being a set, it
    // checks tree 1 once even if that tree is also marked as a template.
    std::set<int> templates = m_templates;
    for (const int n : {1, 2}) {
        // A tree left as the gap's placeholder (hidden, empty, unnamed: how a dump writes a
        // gap) is no template, only absent; bars made from it stay inert.
        const auto it = m_trees.find(n);
        const bool placeholder = it != m_trees.end() && it->second.kind == 0 &&
                                 !it->second.visible && !it->second.enabled &&
                                 it->second.nameId == 0 && it->second.x == 0 && it->second.y == 0 &&
                                 it->second.w == 0 && it->second.h == 0 &&
                                 it->second.children.empty();
        if (it != m_trees.end() && !placeholder) {
            templates.insert(n);
        }
    }
    for (const int n : templates) {
        const auto it = m_trees.find(n);
        if (it == m_trees.end()) {
            continue;
        }
        const UieElement& t = it->second;
        // The order of the tests protects the indexing: three children must exist before
        // children[2], the track, is read, and the track must have a child before its thumb is
        // read. More children than required are accepted.
        const bool shaped = t.children.size() >= 3 && !t.children[2].children.empty() &&
                            t.children[2].children[0].children.size() >= 3;
        if (!shaped) {
            error(m_treeInfos.at(n).at,
                  "tree " + std::to_string(n) +
                      " is a scroll-bar template and needs two arrows and a track (children "
                      "1-3), the track's first child the thumb, and the thumb's three caps");
        }
    }
}

// A depth-first walk over the run actions. Reaching a list that is still on the walk means a loop:
// if list 3 runs 5 and 5 runs 3, the walk from 3 finds 3 again and reports "3 -> 5 -> 3". A list
// that runs itself gives "4 -> 4".
void Compiler::checkCycles() {
    std::map<int, int> state; // 1 on the walk, 2 done
    std::vector<int> path;
    std::function<void(int)> visit = [&](int list) {
        state[list] = 1;
        path.push_back(list);
        for (const auto& [target, at] : m_runs[list]) {
            if (state[target] == 1) {
                std::string cycle;
                // State 1 is set together with the push onto path and cleared together with the
                // pop, so the target is certain to be found here. Lists before it on the path lead
                // into the loop but are not part of it, and are left out.
                const auto start = std::find(path.begin(), path.end(), target);
                for (auto it = start; it != path.end(); ++it) {
                    cycle += std::to_string(*it) + " -> ";
                }
                cycle += std::to_string(target);
                error(at, "action list " + std::to_string(target) + " runs itself through run (" +
                              cycle + ")");
            } else if (state[target] == 0) {
                visit(target);
            }
        }
        path.pop_back();
        // Marking a list done keeps it from being walked again when several lists run it. Reaching
        // it a second time is not a loop.
        state[list] = 2;
    };
    for (const auto& entry : m_lists) {
        // Each list not yet reached serves as a new starting point, because a loop may be
        // unconnected to the lists walked so far.
        if (state[entry.first] == 0) {
            visit(entry.first);
        }
    }
}

// An element the game's code replaces at run time is deleted then: a track or an action that
// points at it, or at anything inside it, would be left pointing at freed memory.
void Compiler::checkReplaced() {
    std::map<int, int> insideTree;  // tree index -> the replaced element its root lies in
    std::map<int, int> insideNamed; // name id -> the replaced element it lies in
    forEachElement(m_trees, m_treeInfos,
                   [&](const UieElement& e, const ElementInfo& info, int tree, bool isRoot,
                       const std::vector<Ancestor>& ancestors) {
                       // Replacement can be marked on the element itself or in the declaration of
                       // its name id, and either is enough. Name id 0 means unnamed, so it is not
                       // matched to a declaration.
                       auto replacedId = [&](const UieElement& x, const ElementInfo& xi) {
                           const auto d = m_declarations.find(x.nameId);
                           return xi.replaced || (x.nameId != 0 && d != m_declarations.end() &&
                                                  d->second.replaced);
                       };
                       int by = 0;
                       bool found = false;
                       // Ancestors run from the root down, so the first hit is the outermost
                       // replaced element. The element itself is tested only when none of its
                       // ancestors is replaced.
                       for (const Ancestor& a : ancestors) {
                           if (!found && replacedId(*a.element, *a.info)) {
                               by = a.element->nameId;
                               found = true;
                           }
                       }
                       if (!found && replacedId(e, info)) {
                           by = e.nameId;
                           found = true;
                       }
                       if (!found) {
                           return;
                       }
                       // A root can be referred to by its tree index or by its own name id, so it
                       // may be entered in both maps.
                       if (isRoot) {
                           insideTree[tree] = by;
                       }
                       if (e.nameId != 0) {
                           insideNamed[e.nameId] = by;
                       }
                   });
    const int trees = treeCount();
    for (const ElementRef& r : m_elementRefs) {
        // The map is picked by the same border as in checkReferences: an id below the tree count
        // is a tree index, any other a name id.
        const auto& inside = r.id >= 0 && r.id < trees ? insideTree : insideNamed;
        const auto it = inside.find(r.id);
        if (it == inside.end()) {
            continue;
        }
        const std::string what = r.use == ElementRef::Track ? "an animation track" : "an action";
        if (it->second == r.id) {
            error(r.at, describeElement(r.id) + " is replaced by the game's code at run time: " +
                            what + " may not point at it");
        } else {
            error(r.at, describeElement(r.id) + " lies inside " + describeElement(it->second) +
                            ", which the game's code replaces at run time: " + what +
                            " may not point at it");
        }
    }
}

// Bit 7 clear in the file makes an element hidden and disabled; animations show it again but do
// not enable it, so nothing inside it can ever be clicked unless an action enables it.
void Compiler::warnHiddenClickable() {
    const int trees = treeCount();
    // Trees and named elements are kept apart because their numbers are looked up differently.
    // emplace keeps the first command's place for an id, and the warning cites that one.
    std::map<int, Where> commandedTrees, commandedNamed;
    std::set<int> enabledTrees, enabledNamed;
    for (const ElementRef& r : m_elementRefs) {
        const bool tree = r.id >= 0 && r.id < trees;
        if (r.use == ElementRef::Command) {
            (tree ? commandedTrees : commandedNamed).emplace(r.id, r.at);
        } else if (r.use == ElementRef::Enable) {
            (tree ? enabledTrees : enabledNamed).insert(r.id);
        }
    }
    // Returns the place of the command, or null when there is none. A root is tried by its tree
    // index first and then by name id; other elements can match only by name id.
    auto commanded = [&](const UieElement& e, int tree, bool isRoot) -> const Where* {
        if (isRoot) {
            const auto it = commandedTrees.find(tree);
            if (it != commandedTrees.end()) {
                return &it->second;
            }
        }
        const auto it = commandedNamed.find(e.nameId);
        return e.nameId != 0 && it != commandedNamed.end() ? &it->second : nullptr;
    };
    auto enabled = [&](const UieElement& e, int tree, bool isRoot) {
        return (isRoot && enabledTrees.count(tree)) ||
               (e.nameId != 0 && enabledNamed.count(e.nameId));
    };
    forEachElement(
        m_trees, m_treeInfos,
        [&](const UieElement& e, const ElementInfo& info, int tree, bool isRoot,
            const std::vector<Ancestor>& ancestors) {
            if (e.visible || enabled(e, tree, isRoot)) {
                return;
            }
            // An enable action on any enclosing element also silences the warning. Only index 0 is
            // the root, so only that ancestor may match by tree index.
            for (std::size_t i = 0; i < ancestors.size(); ++i) {
                if (enabled(*ancestors[i].element, tree, i == 0)) {
                    return;
                }
            }
            // The first element at or inside e that an action gives a command.
            const UieElement* target = nullptr;
            const Where* where = nullptr;
            std::function<void(const UieElement&, bool)> find = [&](const UieElement& x,
                                                                    bool root) {
                // Testing target first matters: once a match is found, the assignment to where is
                // skipped for the remaining elements, so where still belongs to target after the
                // walk.
                if (!target && (where = commanded(x, tree, root)) != nullptr) {
                    target = &x;
                }
                for (const UieElement& child : x.children) {
                    find(child, false);
                }
            };
            find(e, isRoot);
            if (!target) {
                return;
            }
            const std::string self = isRoot          ? describeElement(tree)
                                     : e.nameId != 0 ? describeElement(e.nameId)
                                                     : std::string("an element without a name id");
            const std::string clickable =
                target == &e ? "it"
                             : (target->nameId != 0 ? describeElement(target->nameId)
                                                    : std::string("an element inside it"));
            warn(info.at, self + " is stored hidden, which also disables it: " + clickable +
                              " gets a command (at " + place(*where) +
                              ") but can never be clicked, even once an animation shows " + self +
                              "; leave it visible (a tree shows only once attached) or " +
                              "enable it with an action");
        });
}

void Compiler::checkCounts() {
    for (const int table : m_exactCounts) {
        const int n = m_counts.at(table).first;
        // A table of exactly n entries has indexes 0 to n - 1, so with a count of 4 the scan
        // starts at index 4 and reports each defined entry from there on. Gaps below the count are
        // no error.
        for (auto it = m_defined[table].lower_bound(n); it != m_defined[table].end(); ++it) {
            error(it->second, std::string(kTableNames[table]) + " " + std::to_string(it->first) +
                                  " lies beyond the table's count of exactly " + std::to_string(n) +
                                  " (given at " + place(m_counts.at(table).second) + ")");
        }
    }
}

} // namespace uic
