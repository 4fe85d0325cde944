#pragma once

#include <functional>
#include <string>

// Error boxes. Every box is written to stderr as "caption: text" whatever else happens, so a run
// without a display still reports it. Then the installed sink receives it, or, without a sink, a
// modal box shows it until the user dismisses it (nothing more when no box can be shown). When the
// program stops on signals (os/window/StopSignal.h), a signal takes the box down at once, and no
// box shows once one arrived.
namespace os {

using MessageBoxSink = std::function<void(const std::string& caption, const std::string& text)>;
// Installs sink (empty: none). Tests install one so no box blocks.
void setMessageBoxSink(MessageBoxSink sink);
// Shows one error box with caption and text.
void showErrorBox(const char* caption, const char* text);

} // namespace os
