// The preview's run in a process of its own: the plug-in loaded fresh, away
// from the dialog's live panel (one process holds one activation of a
// plug-in, whose module globals and window world are the process's).
#pragma once

#include <string_view>

namespace fx::gimp {

// This program started as a preview's process, not by GIMP.
constexpr std::string_view kPreviewWorkerArgument = "--fx-preview-worker";
// Where the process finds its socket and the pipe whose end cancels it.
constexpr int kPreviewChannelFd = 3;
constexpr int kPreviewCancelFd = 4;

// Reads one request from `channel`, runs it and replies; the other end of
// `cancel` closing stops the run through its cancel hook, without a reply.
// Returns the process's exit status.
int servePreview(int channel, int cancel);

}  // namespace fx::gimp
