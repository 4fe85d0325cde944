#pragma once

#include <cstdint>
#include <vector>

class Stream;
class UiContext;
class UiElement;
class UiResources;

// Length of one animation frame in milliseconds.
constexpr int kUiFrameMs = 100;

// How a segment between two keys runs, by the code stored with the later key.
enum UiEasing : std::uint8_t {
    kUiEaseHold = 0,   // stays at the earlier key until the later one is reached
    kUiEaseLinear = 1, // also every code above 5
    kUiEaseIn = 2,
    kUiEaseOut = 3,
    kUiEaseOutThenIn = 4,
    kUiEaseInThenOut = 5,
};

// The point of the element that a key position names. Any other value counts as top-left.
enum UiAnchor : std::int32_t {
    kUiAnchorTopLeft = 0,
    kUiAnchorTopCentre = 1,
    kUiAnchorTopRight = 2,
    kUiAnchorMiddleLeft = 3,
    kUiAnchorCentre = 4,
    kUiAnchorMiddleRight = 5,
    kUiAnchorBottomLeft = 6,
    kUiAnchorBottomCentre = 7,
    kUiAnchorBottomRight = 8,
};

// The eased fraction of u (0..1) for an easing code.
float uiEase(int easing, float u);
// What to subtract from a key position so that the anchor point of a w x h element lands on it.
void uiAnchorOffset(int anchor, float w, float h, float& dx, float& dy);

// One key of a track.
struct UiKeyframe {
    std::int32_t actionList = -1; // run when the animation passes the key; -1 none
    std::int32_t alpha = 255;     // element alpha at the key
    std::uint8_t frame = 0;       // time in 100 ms frames
    std::int16_t x = 0;           // anchor position relative to the element's parent
    std::int16_t y = 0;
    std::uint8_t easing = kUiEaseLinear; // of the segment that ends at this key
    std::uint8_t shownMode = 1;          // 0: the element is detached at this key; 1-3 shown
    float scale = 1.0f;                  // scale at the key, for scale groups
};

// The keys of one animated element.
struct UiAnimationTrack {
    UiElement* element = nullptr; // not owned; a track without an element does nothing
    std::int16_t lastFired = -1;  // highest key frame whose action list ran since the start
    std::int32_t anchor = kUiAnchorTopLeft;
    std::vector<UiKeyframe> keys; // ascending frames
};

// A keyframe animation of one or more elements in frames of 100 ms. Animations are built once
// (by the UI definition reader, or by code) and never change afterwards; only their tracks'
// lastFired values and the elements they move change while they play.
class UiAnimation {
public:
    // Length in frames: the highest key frame of all tracks + 1 (0 without keys). Call after the
    // tracks are complete.
    void computeLength();
    int trackCount() const { return int(tracks.size()); }
    // Reads one animation of the UI definition from a stream in its byte order: an s16 track
    // count, per track an s16 element id (resolved with the element-tree table's findElement;
    // a track whose element is not found is kept and does nothing), a u8 anchor, an s16 key
    // count and the keys (s16 frame, of which the low 8 bits count; s16 action list; s16 x, y;
    // u8 easing; u8 flags: 0x80 a u8 alpha follows, 0x40 an f32 scale follows, bits 0-1 the
    // shown mode). Computes the length. False, with no tracks left, when the stream ends early;
    // nothing escapes.
    bool read(Stream& stream, UiResources& resources);

    // Shows the animation at frames + fraction (fraction 0..1): takes elements off the screen
    // before their first key and at keys of shown mode 0 (a child of the UI root is detached, an
    // element inside a panel only hidden, so that it stays in the tree that owns it), fires the
    // action lists of the keys passed (once per play), interpolates
    // position and alpha between keys, attaches parentless elements to the UI root while they are
    // between keys, and applies the last key after it. A time at or
    // past the length is shown as exactly the length, so the last keys always fire. Key action
    // lists run through context; none run with a null context. False once the length is reached.
    bool applyTime(int frames, float fraction, UiContext* context);

    std::int32_t length = 0;
    std::vector<UiAnimationTrack> tracks;
};

// One play of an animation on the scheduler's clock. Pooled by the scheduler.
struct UiScheduledAnimation {
    std::int64_t start = 0;           // ms on the scheduler's clock
    UiAnimation* animation = nullptr; // not owned
    UiScheduledAnimation* next = nullptr;
    std::uint32_t play = 0; // serial of the play it serves; 0 while the node is free
};

// Plays UI animations on a millisecond clock advanced by the game once per update step. The same
// animation may play more than once at a time; the plays share its tracks' lastFired values.
//
// The clock is 64-bit, so it never wraps. Key action lists run inside advance may play, stop and
// clear animations: a play started there is first shown at the next advance, and a play stopped
// there is not shown again.
class UiAnimationScheduler {
public:
    // Plays running and waiting at once. Animations whose keys start one another would otherwise
    // pile up plays without end; the game's UI has a handful at a time. A play asked for beyond
    // it is not started.
    static constexpr int kMaxPlays = 256;

    // context (not owned, may be null) is given to the key action lists.
    explicit UiAnimationScheduler(UiContext* keyContext = nullptr);
    ~UiAnimationScheduler();
    UiAnimationScheduler(const UiAnimationScheduler&) = delete;
    UiAnimationScheduler& operator=(const UiAnimationScheduler&) = delete;

    // Resets every track's lastFired to -1 and starts a play at total + delayMs: waiting when
    // delayMs > 0, else running from the next advance. animation is not owned; null does nothing,
    // and so does a play past kMaxPlays.
    void play(UiAnimation* animation, int delayMs);
    void playNow(UiAnimation* animation) { play(animation, 0); }
    // Ends the first running play of animation, or when none runs, the first waiting one.
    void stop(UiAnimation* animation);
    // True while a play of animation runs or waits.
    bool isPlaying(const UiAnimation* animation) const;
    // Plays running or waiting.
    int playCount() const { return m_plays; }
    // Moves the clock on by elapsedMs (>= 0), starts the waiting plays that are due, and shows
    // every running play at its time; a play that reached its end is removed. The key action
    // lists of one advance run as one dispatch of the context (UiContext::Dispatch).
    void advance(int elapsedMs);
    // Ends every play and frees the pooled nodes.
    void clear();
    // Milliseconds advanced since the scheduler was made.
    std::int64_t total() const { return m_total; }

    UiContext* context; // not owned

private:
    using Node = UiScheduledAnimation;

    // Takes a node off the free list (or makes one) for a new play.
    Node* takeNode();
    // Pushes a node onto the free list, ending its play.
    void release(Node* node);
    static void append(Node*& list, Node* node);
    static bool unlink(Node*& list, Node* node);
    static void deleteAll(Node*& list);

    Node* m_running = nullptr; // in the order the plays started
    Node* m_delayed = nullptr; // waiting for their start time
    Node* m_free = nullptr;    // spare nodes
    std::int64_t m_total = 0;
    std::uint32_t m_lastPlay = 0;
    int m_plays = 0; // nodes in the running and delayed lists
    // The running plays as the current advance found them.
    struct WalkEntry {
        Node* node;
        std::uint32_t play;
    };
    std::vector<WalkEntry> m_walk;
    int m_walkDepth = 0; // advances in progress (nested through key action lists)
    bool m_freeAfterWalk = false;
};

// The game's animation scheduler; null until the game builds its UI after loading.
extern UiAnimationScheduler* gUiAnimations;
