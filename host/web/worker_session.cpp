/*
 * Keeps one page's image, panel, seed and last result in step. Loading replaces the image and
 * drops the result only after the read has succeeded. Clicks and drags go through act() to the
 * live panel, which records them, and render() repeats that record over the whole image while the
 * panel is closed. The result is kept under its job number, and view() and encode() reach it
 * through resultOf(). stateJson() gathers what the page shows. Requests are expected one at a
 * time: there are no locks, and the work files in the folder have fixed names.
 */
#include "host/web/worker_session.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "host/io/requested_format.h"
#include "host/run/effect_run.h"
#include "host/run/pixel_layouts.h"
#include "host/run/seed_range.h"
#include "host/web/json_writer.h"
#include "host/web/panel_data.h"
#include "host/web/preview_image.h"

namespace fx::web {
namespace {

// Reads the whole file into memory, so callers can remove it straight afterwards.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the encoded result");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DownloadFormat {
    std::string_view name;
    std::string_view extension;
};

// The page's name and the extension differ for two of them: "jpeg" is written as .jpg and "tiff"
// as .tif. encode() tells writeImage the format through the extension alone.
constexpr DownloadFormat kDownloadFormats[] = {{"png", "png"}, {"jpeg", "jpg"}, {"webp", "webp"}, {"tiff", "tif"}};

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again: "a" to "aa" turns "a" into "aa" and stops. An empty `from` would match
    // everywhere and is left alone.
    for (auto at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

bool isDownloadFormat(std::string_view format)
{
    return std::ranges::any_of(kDownloadFormats, [&](const auto& f) { return f.name == format; });
}

// The panel opens on a 1x1 image, as there is none yet. Boxes the effect shows, perhaps already
// while opening, are collected in shown_. plugin_ and shown_ therefore have to stay declared
// before live_, since members are built in the order of declaration.
WorkerSession::WorkerSession(std::filesystem::path plugin, std::filesystem::path folder, io::ReadLimits limits)
    : plugin_(std::move(plugin)), folder_(std::move(folder)), limits_(limits),
      live_(plugin_, Image(1, 1, PixelFormat::Rgb), run::drawSeed(), run::LivePanel::Untaken::Drop, {},
            [this](std::string_view caption, std::string_view text, UINT style) {
                shown_.push_back({std::string(caption), std::string(text), style});
            })
{
    // Taken once, from the plug-in as opened here; files() and stateJson() use this list.
    files_ = fxrc::resourceFiles(live_.plugin().info().resources);
}

WorkerSession::~WorkerSession() = default;

bool WorkerSession::loadImage(const std::filesystem::path& file, std::string name, const ReadProgress& reading,
                              std::optional<int> frame)
{
    io::LoadedImage loaded;
    // Messages to the page lose the folder: "/x/y/photo.png" becomes "photo.png".
    const auto shown = [&](const std::string& message) {
        return replaceAll(message, file.string(), file.filename().string());
    };
    // The page's own ways out, never fx's options.
    try {
        io::ReadHooks hooks;
        // An answer of true from the hook ends the read, which comes back as io::Cancelled below.
        hooks.onRows = reading;
        loaded = io::readImage(file, {.format = io::RequestedFormat::Auto, .page = frame, .limits = limits_}, hooks);
    } catch (const io::Cancelled&) {
        // Nothing has been changed yet: up to this point only locals were filled, so the old image
        // and its result stay.
        return false;
    } catch (const io::FramesError& e) {
        // With 5 choices the text offers "0 to 4", and the count travels in the exception so that
        // the page can offer the same range. With 1 or fewer there is nothing to choose, so the
        // text differs.
        throw Refused(shown(e.reason()) + (e.choices() > 1 ? fmt::format(": choose one of its frames, 0 to {}, to "
                                                                         "work on",
                                                                         e.choices() - 1)
                                                           : ": of an animated PNG only frame 0 can be read"),
                      e.choices());
    } catch (const io::AdvisedError& e) {
        throw Refused(shown(e.reason()) + ": upload a smaller image");
    } catch (const io::Error& e) {
        throw Refused(shown(e.what()));
    }
    notice_.clear();
    noticeFrames_ = 0;
    // Made before anything is replaced, for two reasons: it can still fail here with the old state
    // whole, and `loaded` is moved from below.
    Image panelImage = fitWithin(loaded.image, kPanelImageSide);
    // The result belongs to the old image, so a view or download of an earlier job is refused from
    // here on. The alpha goes with it.
    result_.reset();
    resultAlpha_ = io::AlphaPlane();
    loaded_ = std::move(loaded);
    name_ = name.empty() ? file.filename().string() : std::move(name);
    // Boxes that appear while the panel takes the new image land in shown_ and are not reported,
    // since only act() moves them to boxes_.
    boxes_.clear();
    live_.setImage(std::move(panelImage));
    return true;
}

// The bytes go through a file because loadImage reads from a path. The file stays after a
// successful load and is overwritten by the next upload; a refused or stopped one is removed.
bool WorkerSession::loadUpload(std::span<const std::uint8_t> bytes, std::string_view name, const ReadProgress& reading,
                               std::optional<int> frame)
{
    const auto file = folder_ / "upload";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing pushes the buffered bytes out, so a full disk is noticed here and not later as
        // a damaged image.
        if (!out.flush()) throw Refused("the upload could not be kept");
    }
    try {
        // Only the name of the file, as the browser gave it.
        auto shown = std::filesystem::path(name).filename().string();
        // "a/photo.png" is shown as "photo.png"; a name with no file part, such as "a/", falls
        // back to "upload".
        if (loadImage(file, shown.empty() ? "upload" : shown, reading, frame)) return true;
    } catch (const Refused& e) {
        std::filesystem::remove(file);
        // The reader's messages quote the name on disk, which the user never chose. The frame
        // count has to be passed on, or the page could not offer the frames.
        throw Refused(replaceAll(e.what(), "'upload'", "the upload"), e.frames());
    }
    std::filesystem::remove(file);
    return false;
}

// Runs one panel action and keeps the boxes it showed. They are gathered in shown_ and moved to
// boxes_ only when the action was taken, so a refused one leaves the earlier messages as they
// were.
void WorkerSession::act(const std::function<void()>& take)
{
    // The list of actions grows through the session and each render repeats it in full, so it
    // needs a bound.
    if (live_.actions().size() >= kMaxActions)
        throw Refused("this session has taken all the actions it can; start another");
    shown_.clear();
    try {
        take();
    } catch (const run::ActionRefused& e) {
        throw Refused(e.what());
    }
    boxes_ = std::move(shown_);
}

void WorkerSession::click(WORD id)
{
    act([&] { live_.click(id); });
}

void WorkerSession::drag(WORD id, int position)
{
    act([&] { live_.drag(id, position); });
}

void WorkerSession::setSeed(std::int32_t seed)
{
    // Checked before anything changes, so a refused seed keeps the messages and the old seed.
    if (seed < 0 || seed > run::kMostSeed)
        throw Refused(fmt::format("seed {} is outside 0..{} (the effects take 16 bits of it)", seed, run::kMostSeed));
    boxes_.clear();
    live_.setSeed(seed);
}

void WorkerSession::rerollSeed()
{
    // Draws again until the number differs, as the same seed would look like a reroll that did
    // nothing.
    std::int32_t next = live_.seed();
    while (next == live_.seed()) next = run::drawSeed();
    setSeed(next);
}

// Repeats the panel's actions and seed over the full image. The live panel is closed for the run
// and opened again on each way out, and the kept result is replaced only after a run that
// finished.
RenderOutcome WorkerSession::render(int job, const std::function<bool(int, int)>& progress)
{
    if (!loaded_) throw Refused("there is no image yet: upload one");
    run::RunRequest request;
    request.plugin = plugin_;
    // The plug-in's file name without its extension.
    request.effect = plugin_.stem().string();
    request.seed = live_.seed();
    request.sourceName = name_;
    // Actions are repeated in the order they were taken, by control id. A slider carries its
    // position both as a number and as text; a click has none.
    for (const run::LiveAction& action : live_.actions()) {
        if (action.isDrag)
            request.settings.actions.push_back({run::PanelAction::Kind::Slider, action.id, action.position,
                                                std::to_string(action.position), fmt::format("slider {}", action.id)});
        else
            request.settings.actions.push_back(
                {run::PanelAction::Kind::Click, action.id, 0, {}, fmt::format("control {}", action.id)});
    }
    std::atomic<bool> stopped{false};
    run::RunHooks hooks;
    hooks.progress = [&](run::Phase phase, int done, int total) {
        // Only the applying phase is reported. After a yes, progress is not asked again: the
        // worker's callback uses up the Cancel frame, so a second question would answer no. The
        // flag holds the stop for the cancelled hook.
        if (phase == run::Phase::Applying && !stopped && progress && progress(done, total)) stopped = true;
    };
    hooks.cancelled = [&] { return stopped.load(); };
    // Has to outlive the run, which works on a view of it.
    const run::Pixels source = run::interleaved(loaded_->image, loaded_->alpha);
    run::Pixels result;
    run::RunOutcome outcome;
    // The live panel's activation ends first: one activation at a time.
    live_.close();
    // Each way out has to reopen the panel, or the next click would find it closed. A new return
    // or handler here needs the same call.
    try {
        outcome = run::runEffect(request, run::viewOf(source), run::PixelSink{&result}, hooks);
    } catch (const run::SettingRefused& e) {
        live_.reopen();
        throw Refused(e.what());
    } catch (...) {
        live_.reopen();
        throw;
    }
    live_.reopen();
    // Returns before result_ is touched, so the earlier result can still be viewed under its own
    // job number.
    if (outcome.cancelled) return {.cancelled = true};
    io::LoadedImage kept = run::loadedFrom(run::viewOf(result));
    result_ = std::move(kept.image);
    resultAlpha_ = std::move(kept.alpha);
    // Set along with the pixels and the alpha; the three describe one run.
    resultJob_ = job;
    return {.width = result_->width(), .height = result_->height()};
}

// A page may ask for job 3 when job 4 has already replaced it. The number check refuses that
// instead of answering with the wrong picture.
const Image& WorkerSession::resultOf(int job) const
{
    if (!result_ || resultJob_ != job)
        throw Refused("that run has no result kept (it did not finish, or a newer one replaced it)");
    return *result_;
}

std::vector<std::uint8_t> WorkerSession::view(int job, const ViewArea& area)
{
    const Image& result = resultOf(job);
    // Subtracts instead of adding, as x + width could overflow. In a result 100 wide, an area 40
    // wide may start at 60 at most; one 120 wide gives -20, which no x from 0 up satisfies.
    if (area.step < 1 || area.step > 256 || area.width < 1 || area.height < 1 || area.x < 0 || area.y < 0 ||
        area.x > result.width() - area.width || area.y > result.height() - area.height)
        throw Refused(fmt::format("the area {}x{}+{}+{} (step {}) is not within the {} x {} result", area.width,
                                  area.height, area.x, area.y, area.step, result.width(), result.height()));
    // Widened before multiplying, as the product of two ints may not fit one. Exactly 4096 x 4096
    // still passes.
    if (std::int64_t{area.viewWidth()} * area.viewHeight() > kMaxViewPixels)
        throw Refused("that view is larger than the page is given");
    const auto file = folder_ / "view.png";
    io::WriteOptions options;
    // A view is for display only: no metadata is passed and none is to be written.
    options.strip = true;
    options.save.compression = "1";  // quick to make, as the page asks often
    io::writeImage(file, viewOf(result, area), alphaViewOf(resultAlpha_, result.width(), area), {}, options);
    auto bytes = readFile(file);
    std::filesystem::remove(file);
    return bytes;
}

EncodeOutcome WorkerSession::encode(int job, std::string_view format, std::string_view effect,
                                    const std::function<void(int)>& progress, const std::function<bool()>& stop)
{
    // Also ensures that loaded_ is set below: a result comes only from a render, which needs an
    // image, and an image is never taken away again.
    const Image& result = resultOf(job);
    const auto* known = std::ranges::find_if(kDownloadFormats, [&](const auto& f) { return f.name == format; });
    if (known == std::end(kDownloadFormats)) throw Refused(fmt::format("'{}' is no format a download takes", format));
    const auto stem = std::filesystem::path(name_).stem().string();
    // "photo.jpg" with effect "wave" as tiff gives "photo-wave.tif"; a name without a stem uses
    // "image".
    EncodeOutcome outcome{.name = fmt::format("{}-{}.{}", stem.empty() ? "image" : stem, effect, known->extension)};
    const auto file = folder_ / fmt::format("download.{}", known->extension);
    try {
        io::WriteOptions options;
        // Depends on how the source was stored, not on the format asked for.
        options.losslessSource = !loaded_->storedLossily;
        io::writeImage(file, result, resultAlpha_, loaded_->metadata, options, stop, progress);
    } catch (const io::Cancelled&) {
        // The outcome then has its name but no bytes, so callers look at `cancelled` first.
        outcome.cancelled = true;
        return outcome;
    } catch (const io::Error& e) {
        // Not a Refused: the request was in order and the encoding failed, which the worker
        // reports as Failed. The folder is left out of the text.
        throw std::runtime_error(replaceAll(e.what(), file.string(), file.filename().string()));
    }
    outcome.bytes = readFile(file);
    std::filesystem::remove(file);
    return outcome;
}

std::string WorkerSession::stateJson()
{
    JsonWriter json;
    // Read from the live window at each call, so a control that the effect changed by itself shows
    // its present state.
    json.beginObject().key("panel").raw(panelJson(readPanel(live_.panel())));
    json.field("seed", static_cast<std::int64_t>(live_.seed()));
    json.key("image");
    if (loaded_) {
        json.beginObject()
            .field("width", loaded_->image.width())
            .field("height", loaded_->image.height())
            .field("kind", io::kindOf(loaded_->image.format()))
            .field("alpha", loaded_->hasAlpha())
            .field("name", name_)
            .endObject();
    } else {
        // The key is always there, null until an image loads; the notice fields below are left out
        // when there is nothing to say.
        json.null();
    }
    if (!notice_.empty()) json.field("notice", notice_);
    if (noticeFrames_ > 0) json.field("noticeFrames", noticeFrames_);
    json.key("messages").beginArray();
    for (const auto& box : boxes_)
        json.beginObject()
            .field("caption", box.caption)
            .field("text", box.text)
            .field("style", static_cast<int>(box.style))
            .endObject();
    json.endArray().key("cursors").beginArray();
    // Lists only the .cur files whose hot spot could be read; the others are left out without an
    // error.
    for (const auto& file : files_)
        if (const auto hot = file.name.ends_with(".cur") ? cursorHotSpot(file.bytes) : std::nullopt)
            json.beginObject().field("file", file.name).field("x", hot->x).field("y", hot->y).endObject();
    return json.endArray().endObject().take();
}

// Stands until an image loads, which clears both values. A frame count of 0 keeps noticeFrames out
// of the state.
void WorkerSession::setNotice(std::string notice, int frames)
{
    notice_ = std::move(notice);
    noticeFrames_ = frames;
}

std::vector<fxrc::ResourceFile> WorkerSession::files() const
{
    return files_;
}

}  // namespace fx::web
