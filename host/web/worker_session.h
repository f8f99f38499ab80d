// What a session's worker process holds: the effect's live panel over the
// preview image, every action worked on it, the seed and the image. A
// render starts a fresh activation as fx apply does (the clock fixed at the
// seed, the panel worked by the same actions in the same order), so its
// result is the one fx apply gives for the same settings; the live panel is
// then opened again the same way. Only one activation of the plug-in exists
// at a time: its module globals are the process's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/effect_session.h"
#include "host/io/image_file.h"
#include "tools/fxrc/resource_files.h"

namespace fx::web {

// An action or request the panel or the session does not take; the session
// goes on as it was.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOutcome {
    bool cancelled = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> png{};
};

class WorkerSession {
public:
    static constexpr int kPreviewSide = 480;
    // Far below what fx apply reads: the server keeps an upload and a result.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{64} << 20;
    static constexpr std::size_t kMaxActions = 100000;

    // `folder` is the session's own, for uploads and results. Throws
    // PluginError or NoPanelError.
    WorkerSession(std::filesystem::path plugin, std::filesystem::path folder);
    ~WorkerSession();
    WorkerSession(const WorkerSession&) = delete;
    WorkerSession& operator=(const WorkerSession&) = delete;

    // The image to work on; the actions so far are worked on its panel again
    // (one its panel refuses is dropped). Throws Refused (the old image stays).
    void loadImage(const std::filesystem::path& file);
    void loadUpload(std::span<const std::uint8_t> bytes);

    // The CLI's panel actions: a click is WM_COMMAND with notification 0, a
    // drag gives the slider the focus, moves it and lets it notify. Throws
    // Refused for a control the panel lacks, of the wrong class, disabled,
    // or a position outside the slider's range.
    void click(WORD id);
    void drag(WORD id, int position);

    // 0..65535, as fx apply's --seed: 16 bits are all the generator takes.
    // Refused for any other.
    void setSeed(std::int32_t seed);
    // Another seed.
    void rerollSeed();
    std::int32_t seed() const { return seed_; }

    // _FXPROCESS over the preview or the whole image; `progress` hears each
    // Progress call and answers true to stop. Throws Refused without an
    // image, std::runtime_error when the effect fails.
    RenderOutcome render(bool full, const std::function<bool(int done, int total)>& progress);

    // {"panel":{"items":[...]},"seed":N,"image":...,"messages":[...],"cursors":[...]};
    // messages are the boxes the last action showed.
    std::string stateJson();
    std::vector<fxrc::ResourceFile> files() const;
    // A line the page shows until an image loads ("cannot read ...").
    void setNotice(std::string notice);
    HWND panel() const { return live_ ? live_->panel() : 0; }

private:
    struct Action {
        bool isDrag;
        WORD id;
        std::int16_t position;
    };
    struct Box {
        std::string caption;
        std::string text;
        UINT style;
    };

    std::unique_ptr<EffectSession> activate(Image image);
    void openLive();
    void check(HWND panel, const Action& action) const;
    void work(HWND panel, const Action& action);
    void act(const Action& action);

    std::filesystem::path plugin_;
    std::filesystem::path folder_;
    std::int32_t seed_;
    std::optional<io::LoadedImage> loaded_;
    Image preview_;
    std::vector<Action> actions_;
    std::unique_ptr<EffectSession> live_;
    std::vector<Box> boxes_;
    bool keepBoxes_ = false;
    std::string notice_;
    std::vector<fxrc::ResourceFile> files_;
};

}  // namespace fx::web
