/*
 * Connects UI events to the command handler, the action lists of the resources and the animation
 * scheduler. Lists can nest, so a run is bounded twice: m_depth limits the nesting and
 * m_actionsLeft limits the total work. Nested runs draw on what the outermost Dispatch has left.
 */
#include "ui/UiContext.h"

#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiResources.h"

UiContext* gUiContext = nullptr;

namespace {

// 100 ms: one animation frame.
constexpr int kDelayedPlayMs = 100;

} // namespace

int UiContext::sendCommand(int id) {
    return m_send ? m_send(m_handler, id) : 0;
}

void UiContext::runActionList(int n) {
    if (!resources || m_depth >= kMaxActionListDepth) {
        return;
    }
    UiActionList* const list = resources->actionLists.get(n);
    if (!list) {
        return;
    }
    const Dispatch dispatch(*this);
    ++m_depth;
    list->run(*this);
    --m_depth;
}

UiContext::Dispatch::Dispatch(UiContext& context) : m_context(context) {
    // The count before the increment is 0 only for the outermost scope. After 150 successful
    // takeAction calls, a nested scope leaves 19850 in place.
    if (m_context.m_dispatches++ == 0) {
        m_context.m_actionsLeft = kMaxActionsPerDispatch;
    }
}

UiContext::Dispatch::~Dispatch() { --m_context.m_dispatches; }

bool UiContext::takeAction() {
    if (m_dispatches == 0) {
        return true;
    }
    if (m_actionsLeft <= 0) {
        return false;
    }
    --m_actionsLeft;
    return true;
}

void UiContext::playAnimation(UiAnimation* animation, bool delayed) {
    if (!scheduler || !animation) {
        return;
    }
    if (delayed) {
        scheduler->play(animation, kDelayedPlayMs);
    } else {
        scheduler->playNow(animation);
    }
}
