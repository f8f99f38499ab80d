// An effect's panel kept live while a person works it: one activation of
// the plug-in over a small image, worked from start settings and then from
// every click and drag taken. Opened again (a new seed, a new image), it is
// worked anew from the same settings and actions. Only one activation of a
// plug-in exists in a process (its module globals and window world are the
// process's): close it before another runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/core/effect_session.h"
#include "host/run/effect_settings.h"
#include "platform/win16/host_api.h"

namespace fx::run {

// A click or drag the panel does not take; the panel stays as it was.
class ActionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LiveAction {
    bool isDrag;
    WORD id;
    std::int16_t position;  // a drag's
};

class LivePanel {
public:
    // A message box the plug-in shows while it works a click or drag taken
    // (those it shows while opened again are nobody's).
    using ShowBox = std::function<void(std::string_view caption, std::string_view text, UINT style)>;
    // What opening again does with an action the panel no longer takes:
    // skips it, kept for a later opening, or drops it.
    enum class Untaken { Skip, Drop };

    // Opens the panel of the plug-in in `plugin` over `image` with the clock
    // at `seed`, worked from `start`. Throws SettingRefused for settings the
    // panel refuses, PluginError, NoPanelError.
    LivePanel(std::filesystem::path plugin, Image image, std::int32_t seed, Untaken untaken, EffectSettings start = {},
              ShowBox showBox = {});
    ~LivePanel();
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    // 0 while closed.
    HWND panel() const { return session_ ? session_->panel() : 0; }
    // While open.
    const Plugin& plugin() const { return session_->plugin(); }
    std::int32_t seed() const { return seed_; }
    // Every action taken, in order.
    const std::vector<LiveAction>& actions() const { return actions_; }

    // A click is WM_COMMAND with notification 0, a drag gives the slider
    // the focus, moves it and lets it notify. Throws ActionRefused for a
    // control the panel lacks, of the wrong class, disabled, or a position
    // outside the slider's range.
    void click(WORD id);
    void drag(WORD id, int position);

    // Open the panel again: with the clock at `seed`, over `image`, or as it
    // was (after close).
    void setSeed(std::int32_t seed);
    void setImage(Image image);
    void reopen();
    // Ends the activation, so that another can run.
    void close();

private:
    void take(const LiveAction& action);

    std::filesystem::path pluginFile_;
    Image image_;
    std::int32_t seed_;
    Untaken untaken_;
    EffectSettings start_;
    std::vector<LiveAction> actions_;
    ShowBox showBox_;
    bool showBoxes_ = false;
    win16::ScopedMessageBoxHandler boxHandler_;
    std::unique_ptr<EffectSession> session_;
};

}  // namespace fx::run
