// What a session's worker process holds: the effect's live panel (over a
// small copy of the image, for the panel only), every action worked on it,
// the seed, the image and the result of the last run. A run is fx apply's
// run (the run component's, with the same actions as raw panel actions and
// the clock fixed at the seed), over the whole image, its alpha moved with
// the pixels by an effect that moves them; the live panel is then opened
// again. The page's preview is views of that result, and its download the
// result encoded. Only one activation of the plug-in exists at a time: its
// module globals are the process's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/effect_session.h"
#include "host/io/image_file.h"
#include "host/run/live_panel.h"
#include "host/web/preview_image.h"
#include "host/web/serve_limits.h"
#include "platform/win16/host_api.h"
#include "tools/fxrc/resource_files.h"

namespace fx::web {

// An action or request the panel or the session does not take; the session
// goes on as it was.
class Refused : public std::runtime_error {
public:
    // `frames`: an image of several frames was read without one chosen, and
    // this many (from 0) can be.
    explicit Refused(const std::string& what, int frames = 0) : std::runtime_error(what), frames_(frames) {}
    int frames() const { return frames_; }

private:
    int frames_;
};

struct RenderOutcome {
    bool cancelled = false;
    int width = 0;
    int height = 0;
};

struct EncodeOutcome {
    bool cancelled = false;
    std::string name{};  // "photo-wave.png"
    std::vector<std::uint8_t> bytes{};
};

// The formats a download takes: "png", "jpeg", "webp", "tiff".
bool isDownloadFormat(std::string_view format);

class WorkerSession {
public:
    // The live panel's copy of the image: the panel reads its format, and
    // nothing is drawn from it.
    static constexpr int kPanelImageSide = 480;
    // The most pixels one view may have.
    static constexpr std::int64_t kMaxViewPixels = std::int64_t{4096} * 4096;
    static constexpr std::size_t kMaxActions = 100000;

    // `folder` is the session's own, for uploads and results; images are
    // read within `limits`. Throws PluginError or NoPanelError.
    WorkerSession(std::filesystem::path plugin, std::filesystem::path folder, io::ReadLimits limits = kServeReadLimits);
    ~WorkerSession();
    WorkerSession(const WorkerSession&) = delete;
    WorkerSession& operator=(const WorkerSession&) = delete;

    // The image to work on, shown as `name` (default: the file's name); the
    // actions so far are worked on its panel again (one its panel refuses is
    // dropped) and the last result is dropped. `reading` hears the rows
    // decoded, possibly from libvips's threads one call at a time, and
    // answering true stops the read: false is answered, and the old image
    // stays. `frame`: the one to read of a file that holds several. Throws
    // Refused (the old image stays), saying what the page can do about it.
    using ReadProgress = std::function<bool(int done, int total)>;
    bool loadImage(const std::filesystem::path& file, std::string name = {}, const ReadProgress& reading = {},
                   std::optional<int> frame = {});
    bool loadUpload(std::span<const std::uint8_t> bytes, std::string_view name = "upload",
                    const ReadProgress& reading = {}, std::optional<int> frame = {});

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
    std::int32_t seed() const { return live_.seed(); }

    // The effect over the whole image; `progress` hears the run's progress
    // (two passes for an effect that moves an image's alpha) and answers
    // true to stop. The result is kept as run `job`'s; a run
    // stopped keeps the one before. Throws Refused without an image,
    // std::runtime_error when the effect fails.
    RenderOutcome render(int job, const std::function<bool(int done, int total)>& progress);
    // An area of run `job`'s result as a PNG quick to make (alpha kept).
    // Throws Refused when that run's result is not the one kept, or for an
    // area outside the image.
    std::vector<std::uint8_t> view(int job, const ViewArea& area);
    // Run `job`'s result encoded as fx apply writes it to a file of that
    // format, named after the image and `effect`. `progress` hears the
    // encoding's percentage, possibly from libvips's threads one call at a
    // time; `stop` is asked, possibly from those threads, and answering true
    // stops it. Throws Refused as view does, std::runtime_error when the
    // encoding fails.
    EncodeOutcome encode(int job, std::string_view format, std::string_view effect,
                         const std::function<void(int percent)>& progress, const std::function<bool()>& stop);

    // {"panel":{"items":[...]},"seed":N,"image":...,"messages":[...],"cursors":[...]};
    // messages are the boxes the last action showed.
    std::string stateJson();
    std::vector<fxrc::ResourceFile> files() const;
    // A line the page shows until an image loads ("cannot read ...").
    // The frames it offers to choose from, when it is about them.
    void setNotice(std::string notice, int frames = 0);
    HWND panel() const { return live_.panel(); }

private:
    struct Box {
        std::string caption;
        std::string text;
        UINT style;
    };

    void act(const std::function<void()>& take);

    std::filesystem::path plugin_;
    std::filesystem::path folder_;
    io::ReadLimits limits_;
    const Image& resultOf(int job) const;

    std::optional<io::LoadedImage> loaded_;
    std::string name_;
    std::optional<Image> result_;
    io::AlphaPlane resultAlpha_;  // the result's: moved with the pixels by an effect that moves them
    int resultJob_ = 0;
    // Those of the last action the panel took, and of the one it works.
    std::vector<Box> boxes_;
    std::vector<Box> shown_;
    // An action it no longer takes when opened again is dropped.
    run::LivePanel live_;
    std::string notice_;
    int noticeFrames_ = 0;
    std::vector<fxrc::ResourceFile> files_;
};

}  // namespace fx::web
