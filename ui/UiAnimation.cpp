/*
 * Keyframed UI animations are loaded, scheduled and turned into element positions, alpha and
 * scale. play puts an animation on the running or delayed list; advance moves a common millisecond
 * clock, starts what is due and hands each running play's time to applyTime, which poses the
 * elements and fires the action lists of the keys passed. Those lists may call back into the
 * scheduler, so advance walks a snapshot. The scheduler frees its nodes but not the animations, so
 * an animation must be stopped before it is deleted.
 */
#include "ui/UiAnimation.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "core/Exception.h"
#include "core/Stream.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

UiAnimationScheduler* gUiAnimations = nullptr;

// Maps the progress u between two keys, 0 to 1, to the share of the later key's values. At u =
// 0.25, ease-in gives 0.0625, ease-out 0.4375, out-then-in 0.375 and in-then-out 0.125; an
// unlisted easing number is linear.
float uiEase(int easing, float u) {
    switch (easing) {
    case kUiEaseHold:
        return 0.0f;
    case kUiEaseIn:
        return u * u;
    case kUiEaseOut:
        return 1.0f - (1.0f - u) * (1.0f - u);
    case kUiEaseOutThenIn:
        if (u < 0.5f) {
            const float v = 1.0f - 2.0f * u;
            return (1.0f - v * v) * 0.5f;
        } else {
            const float v = 2.0f * u - 1.0f;
            return 0.5f + 0.5f * v * v;
        }
    case kUiEaseInThenOut:
        if (u < 0.5f) {
            const float v = 2.0f * u;
            return 0.5f * v * v;
        } else {
            const float v = 2.0f - 2.0f * u;
            return 1.0f - 0.5f * v * v;
        }
    default:
        return u;
    }
}

// Gives the distance from the top-left corner to the anchor point, which place subtracts: a
// centred 100 by 40 element yields 50 and 20.
void uiAnchorOffset(int anchor, float w, float h, float& dx, float& dy) {
    dx = 0.0f;
    dy = 0.0f;
    switch (anchor) {
    case kUiAnchorTopCentre:
        dx = w / 2;
        break;
    case kUiAnchorTopRight:
        dx = w;
        break;
    case kUiAnchorMiddleLeft:
        dy = h / 2;
        break;
    case kUiAnchorCentre:
        dx = w / 2;
        dy = h / 2;
        break;
    case kUiAnchorMiddleRight:
        dx = w;
        dy = h / 2;
        break;
    case kUiAnchorBottomLeft:
        dy = h;
        break;
    case kUiAnchorBottomCentre:
        dx = w / 2;
        dy = h;
        break;
    case kUiAnchorBottomRight:
        dx = w;
        dy = h;
        break;
    default:
        break;
    }
}

void UiAnimation::computeLength() {
    int highest = -1;
    for (const UiAnimationTrack& track : tracks) {
        for (const UiKeyframe& key : track.keys) {
            highest = std::max(highest, int(key.frame));
        }
    }
    length = highest + 1;
}

bool UiAnimation::read(Stream& stream, UiResources& resources) {
    tracks.clear();
    length = 0;
    try {
        const int trackTotal = std::int16_t(stream.readU16());
        for (int t = 0; t < trackTotal; ++t) {
            UiAnimationTrack track;
            track.element = resources.findElement(std::int16_t(stream.readU16()));
            track.anchor = stream.readU8();
            const int keyTotal = std::int16_t(stream.readU16());
            for (int k = 0; k < keyTotal; ++k) {
                UiKeyframe key;
                key.frame = std::uint8_t(stream.readU16() & 0xFF);
                key.actionList = std::int16_t(stream.readU16());
                key.x = std::int16_t(stream.readU16());
                key.y = std::int16_t(stream.readU16());
                key.easing = stream.readU8();
                const std::uint8_t keyFlags = stream.readU8();
                // The low two bits hold the mode; the two top bits tell whether an alpha byte and
                // then a scale follow. A value whose bit is clear keeps the keyframe's default.
                key.shownMode = keyFlags & 3;
                if (keyFlags & 0x80) {
                    key.alpha = stream.readU8();
                }
                if (keyFlags & 0x40) {
                    key.scale = stream.readFloat();
                }
                // Keys stay in stream order, and applyTime relies on that order being by ascending
                // frame.
                track.keys.push_back(key);
            }
            tracks.push_back(std::move(track));
        }
    } catch (const IOException&) {
        tracks.clear();
        return false;
    }
    computeLength();
    return true;
}

namespace {

void fire(UiAnimationTrack& track, const UiKeyframe& key, UiContext* context) {
    // A play begins with lastFired at -1, so that even a key on frame 0 passes; once frame 10 has
    // fired, later calls skip it.
    if (key.frame <= track.lastFired) {
        return;
    }
    // Recorded before the list runs, so that nothing the list sets off fires the key again.
    track.lastFired = key.frame;
    if (key.actionList >= 0 && context) {
        context->runActionList(key.actionList);
    }
}

// A top-level element leaves the screen; one inside a panel is only hidden, so that it keeps
// its place in the tree that owns it (taken out, it would belong to nothing and never be freed).
void takeOffScreen(UiElement& element) {
    if (gUiRoot && element.parent() == gUiRoot) {
        gUiRoot->removeChild(&element);
    } else {
        element.flags &= ~std::uint32_t(kUiVisible);
    }
}

void place(UiElement& element, float x, float y, int anchor) {
    float dx = 0.0f;
    float dy = 0.0f;
    uiAnchorOffset(anchor, element.w, element.h, dx, dy);
    element.x = x - dx;
    element.y = y - dy;
}

// A key on its own: shown mode 0 detaches the element, any other sets position and alpha.
void applyKey(UiElement& element, const UiKeyframe& key, int anchor) {
    if (key.shownMode == 0) {
        takeOffScreen(element);
        return;
    }
    place(element, float(key.x), float(key.y), anchor);
    element.alpha = key.alpha;
}

float blend(float from, float to, float e) {
    return from == to ? to : (1.0f - e) * from + e * to;
}

} // namespace

bool UiAnimation::applyTime(int frames, float fraction, UiContext* context) {
    const bool more = float(frames) + fraction < float(length);
    if (!more) {
        // Puts the time at length, beyond the highest key, so each track settles on its last key
        // and keys not yet fired do so now: with length 21, t is 21 and the key on frame 20 is
        // passed.
        frames = length - 1;
        fraction = 1.0f;
    }
    const float t = float(frames) + fraction;

    for (UiAnimationTrack& track : tracks) {
        UiElement* const element = track.element;
        if (!element || track.keys.empty()) {
            continue;
        }
        // Compared with whole frames, so a track starting at frame 5 keeps its element off screen
        // at 4.9.
        if (int(track.keys.front().frame) > frames) {
            takeOffScreen(*element);
            continue;
        }

        const UiKeyframe* previous = nullptr;
        const UiKeyframe* next = nullptr;
        // Finds the keys on both sides of t: with keys on 0, 10 and 20 and t = 12.5, previous is
        // 10 and next is 20. A long step fires the keys it jumped over, in order. The action lists
        // run inside this loop, so they must not reload this animation.
        for (const UiKeyframe& key : track.keys) {
            if (float(key.frame) < t) {
                fire(track, key, context);
                previous = &key;
            } else {
                next = &key;
                if (int(key.frame) <= frames) {
                    fire(track, key, context);
                }
                break;
            }
        }

        if (!next) {
            applyKey(*element, *previous, track.anchor);
            continue;
        }
        if (!element->parent() && gUiRoot) {
            gUiRoot->addChild(element);
        }
        element->flags |= kUiVisible;
        if (!previous) {
            applyKey(*element, *next, track.anchor);
            continue;
        }
        // previous lies before t and next at or after it, so the divisor is at least 1 and u is
        // above 0 and at most 1.
        const float u = (t - float(previous->frame)) / float(next->frame - previous->frame);
        const float e = uiEase(next->easing, u);
        const float x = blend(float(previous->x), float(next->x), e);
        const float y = blend(float(previous->y), float(next->y), e);
        element->alpha =
            previous->alpha == next->alpha
                ? next->alpha
                : std::int32_t((1.0f - e) * float(previous->alpha) + e * float(next->alpha));
        if (element->typeId() == kUiTypeScaleGroup) {
            static_cast<UiScaleGroup*>(element)->scale =
                previous->scale == next->scale
                    ? next->scale
                    : (1.0f - e) * previous->scale + e * next->scale;
        }
        place(*element, x, y, track.anchor);
    }
    return more;
}

UiAnimationScheduler::UiAnimationScheduler(UiContext* keyContext) : context(keyContext) {}

UiAnimationScheduler::~UiAnimationScheduler() {
    deleteAll(m_running);
    deleteAll(m_delayed);
    deleteAll(m_free);
}

// Adds at the tail, so plays are posed in the order they joined and a later one overrides an
// earlier one on the same element.
void UiAnimationScheduler::append(Node*& list, Node* node) {
    node->next = nullptr;
    Node** link = &list;
    while (*link) {
        link = &(*link)->next;
    }
    *link = node;
}

bool UiAnimationScheduler::unlink(Node*& list, Node* node) {
    for (Node** link = &list; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            return true;
        }
    }
    return false;
}

void UiAnimationScheduler::deleteAll(Node*& list) {
    while (Node* const node = list) {
        list = node->next;
        delete node;
    }
}

UiScheduledAnimation* UiAnimationScheduler::takeNode() {
    Node* node = m_free;
    if (node) {
        m_free = node->next;
        node->next = nullptr;
    } else {
        node = new Node;
    }
    // Play serials tell a walk whether a node still serves the play it saw; 0 marks a free node.
    if (++m_lastPlay == 0) {
        m_lastPlay = 1;
    }
    node->play = m_lastPlay;
    return node;
}

// The node must already be unlinked, because next now joins the free list. It is kept, not
// deleted, since a walk may still compare its play serial.
void UiAnimationScheduler::release(Node* node) {
    --m_plays;
    node->play = 0;
    node->animation = nullptr;
    node->next = m_free;
    m_free = node;
}

void UiAnimationScheduler::play(UiAnimation* animation, int delayMs) {
    if (!animation || m_plays >= kMaxPlays) {
        return;
    }
    for (UiAnimationTrack& track : animation->tracks) {
        track.lastFired = -1;
    }
    ++m_plays;
    Node* const node = takeNode();
    node->animation = animation;
    node->start = m_total + delayMs;
    append(delayMs > 0 ? m_delayed : m_running, node);
}

// Ends one play per call, running ones first, and leaves the elements as last posed. It returns
// straight after release, since node->next then leads into the free list.
void UiAnimationScheduler::stop(UiAnimation* animation) {
    for (Node** list : {&m_running, &m_delayed}) {
        for (Node* node = *list; node; node = node->next) {
            if (node->animation == animation) {
                unlink(*list, node);
                release(node);
                return;
            }
        }
    }
}

bool UiAnimationScheduler::isPlaying(const UiAnimation* animation) const {
    for (const Node* list : {m_running, m_delayed}) {
        for (const Node* node = list; node; node = node->next) {
            if (node->animation == animation) {
                return true;
            }
        }
    }
    return false;
}

void UiAnimationScheduler::advance(int elapsedMs) {
    m_total += elapsedMs;
    std::optional<UiContext::Dispatch> dispatch;
    if (context) {
        dispatch.emplace(*context);
    }

    Node** link = &m_delayed;
    while (Node* const node = *link) {
        // The planned start is kept, so a play due at 5100 and found at 5130 begins 30 ms in.
        if (node->start <= m_total) {
            *link = node->next;
            append(m_running, node);
        } else {
            link = &node->next;
        }
    }

    // The walk goes over the plays found now: key action lists may play, stop or clear
    // animations, which changes the running list under it. The snapshot's storage is borrowed
    // from the member for the walk, so that a nested advance gets its own.
    std::vector<WalkEntry> walk;
    walk.swap(m_walk);
    walk.clear();
    for (Node* node = m_running; node; node = node->next) {
        walk.push_back({node, node->play});
    }
    ++m_walkDepth;
    for (const WalkEntry& entry : walk) {
        Node* const node = entry.node;
        // An earlier entry's action list ended this play, and the node may already serve another
        // one.
        if (node->play != entry.play) {
            continue;
        }
        const std::int64_t offset = std::max<std::int64_t>(0, m_total - node->start);
        // The cap applies before the narrowing to int. With a frame of 100 ms, an offset of 1250
        // gives frame 12 and fraction 0.5; the factor 0.01 fits only that frame length.
        const int frames = int(std::min<std::int64_t>(offset / kUiFrameMs, INT_MAX));
        const float fraction = float(offset % kUiFrameMs) * 0.01f;
        const bool more = node->animation->applyTime(frames, fraction, context);
        // The serial is checked again because the animation's own keys may have ended this play;
        // releasing it twice would lower m_plays twice.
        if (!more && node->play == entry.play) {
            unlink(m_running, node);
            release(node);
        }
    }
    --m_walkDepth;
    m_walk.swap(walk);
    if (m_walkDepth == 0 && m_freeAfterWalk) {
        m_freeAfterWalk = false;
        deleteAll(m_free);
    }
}

// Drops the plays where they stand, without final poses or pending key actions. release zeroes
// each serial, which makes a walk in progress skip its remaining entries.
void UiAnimationScheduler::clear() {
    for (Node** list : {&m_running, &m_delayed}) {
        while (Node* const node = *list) {
            *list = node->next;
            release(node);
        }
    }
    // A walk in progress still looks at its nodes; they are freed when it ends.
    if (m_walkDepth > 0) {
        m_freeAfterWalk = true;
    } else {
        deleteAll(m_free);
    }
}
