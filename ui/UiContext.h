#pragma once

#include <type_traits>

class UiAnimation;
class UiAnimationScheduler;
class UiResources;

// What click dispatch, every UI action and the animation scheduler work with: the current command
// handler, the animation scheduler and the UI resources. One instance, gUiContext, is made by the
// game once the UI definition is loaded. Main thread only.
//
// The command handler is any object with `onCommand(int id)`, returning an int result or
// nothing: first the game object, then, from the first screen switch on, the current screen. It
// is not owned.
class UiContext {
public:
    // Action lists nested deeper than this (a list that runs itself, directly or through other
    // lists or animation keys) are not run: the definition is not expected to loop, and a loop
    // must not take the program down.
    static constexpr int kMaxActionListDepth = 32;
    // Actions one dispatch may apply: a list run from outside any other (a click), or one advance
    // of the animation scheduler, with every list and animation key it sets off. The depth guard
    // alone would let a list that runs itself twice make 2^32 runs. A menu click applies tens of
    // actions, the lists that wire a whole set of panels a few hundred; past the budget the rest
    // of the dispatch is skipped.
    static constexpr int kMaxActionsPerDispatch = 20000;

    // Holds one dispatch open while it lives: the outermost scope gives the budget afresh.
    class Dispatch {
    public:
        explicit Dispatch(UiContext& context);
        ~Dispatch();
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;

    private:
        UiContext& m_context;
    };

    UiContext() = default;
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    // Makes handler (not owned, may be null) the receiver of sendCommand.
    template <class Handler> void setHandler(Handler* handler) {
        m_handler = handler;
        m_send = nullptr;
        if (handler) {
            m_send = [](void* object, int id) {
                Handler* const h = static_cast<Handler*>(object);
                if constexpr (std::is_void_v<decltype(h->onCommand(id))>) {
                    h->onCommand(id);
                    return 0;
                } else {
                    return static_cast<int>(h->onCommand(id));
                }
            };
        }
    }
    // The current handler object, or null.
    const void* handler() const { return m_handler; }

    // Calls the handler's onCommand with id and returns its result (0 from a handler whose
    // onCommand returns nothing); 0 without a handler.
    int sendCommand(int id);
    // Applies every action of action list n of the resources in order, with this context; nothing
    // when n is outside the table, without resources, or beyond kMaxActionListDepth nested runs.
    // Runs as a dispatch (see kMaxActionsPerDispatch).
    void runActionList(int n);
    // Plays animation on the scheduler: after 100 ms when delayed, else at the next advance;
    // nothing without a scheduler or with a null animation.
    void playAnimation(UiAnimation* animation, bool delayed);
    // Number of action lists running at the moment (0 outside any list).
    int actionListDepth() const { return m_depth; }
    // Counts one action against the budget of the dispatch in progress (a lone action outside
    // any dispatch counts as one of its own); false once the budget is spent: the action must
    // not be applied.
    bool takeAction();

    UiAnimationScheduler* scheduler = nullptr; // not owned
    UiResources* resources = nullptr;          // not owned

private:
    void* m_handler = nullptr;
    int (*m_send)(void*, int) = nullptr;
    int m_depth = 0;
    int m_dispatches = 0; // open Dispatch scopes
    int m_actionsLeft = kMaxActionsPerDispatch;
};

// The game's UI context; null until the game builds its UI after loading.
extern UiContext* gUiContext;
