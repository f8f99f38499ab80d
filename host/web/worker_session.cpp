#include "host/web/worker_session.h"

#include <fstream>
#include <iterator>
#include <random>

#include <fmt/format.h>

#include "host/io/requested_format.h"
#include "host/tslrun/panel_api.h"
#include "host/web/json_writer.h"
#include "host/web/panel_data.h"
#include "host/web/preview_image.h"
#include "platform/win16/host_api.h"

namespace fx::web {
namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the encoded result");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The plug-ins seed from 16 bits: the page's seeds are those fx apply's
// --seed takes.
constexpr std::int32_t kMostSeed = 65535;

std::int32_t drawSeed()
{
    std::random_device random;
    return std::uniform_int_distribution<std::int32_t>(0, kMostSeed)(random);
}

}  // namespace

WorkerSession::WorkerSession(std::filesystem::path plugin, std::filesystem::path folder)
    : plugin_(std::move(plugin)), folder_(std::move(folder)), seed_(drawSeed()), preview_(1, 1, PixelFormat::Rgb)
{
    // Message boxes are the page's to show: those of the last action are kept.
    win16::setMessageBoxHandler([this](HWND, std::string_view text, std::string_view caption, UINT style) -> INT {
        if (keepBoxes_) boxes_.push_back({std::string(caption), std::string(text), style});
        return IDOK;
    });
    openLive();
    files_ = fxrc::resourceFiles(live_->plugin().info().resources);
}

WorkerSession::~WorkerSession()
{
    live_.reset();
    win16::setMessageBoxHandler({});
}

std::unique_ptr<EffectSession> WorkerSession::activate(Image image)
{
    win16::fixClock(seed_);
    auto session = std::make_unique<EffectSession>(std::make_unique<Plugin>(plugin_), std::move(image));
    // Worked again, so that the panel holds what it held; boxes it shows
    // again are not the page's.
    keepBoxes_ = false;
    std::erase_if(actions_, [&](const Action& action) {
        try {
            check(session->panel(), action);
        } catch (const Refused&) {
            return true;
        }
        work(session->panel(), action);
        return false;
    });
    return session;
}

void WorkerSession::openLive()
{
    live_.reset();
    live_ = activate(preview_);
}

void WorkerSession::loadImage(const std::filesystem::path& file)
{
    io::LoadedImage loaded;
    try {
        loaded = io::readImage(file, io::RequestedFormat::Auto, {.maxPixels = kMaxPixels});
    } catch (const io::Error& e) {
        throw Refused(replaceAll(e.what(), file.string(), file.filename().string()));
    }
    notice_.clear();
    preview_ = fitWithin(loaded.image, kPreviewSide);
    loaded_ = std::move(loaded);
    boxes_.clear();
    openLive();
}

void WorkerSession::loadUpload(std::span<const std::uint8_t> bytes)
{
    const auto file = folder_ / "upload";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw Refused("the upload could not be kept");
    }
    try {
        loadImage(file);
    } catch (const Refused& e) {
        std::filesystem::remove(file);
        throw Refused(replaceAll(e.what(), "'upload'", "the upload"));
    }
}

void WorkerSession::check(HWND panel, const Action& action) const
{
    const HWND hwnd = GetDlgItem(panel, action.id);
    if (hwnd == 0) throw Refused(fmt::format("the panel has no control {}", action.id));
    const auto code = tsl::controlClass(hwnd);
    if (action.isDrag) {
        const auto state = tsl::sliderState(hwnd);
        if (!state) throw Refused(fmt::format("control {} is not a slider", action.id));
        if (action.position < state->low || action.position > state->high)
            throw Refused(fmt::format("{} is outside slider {}'s range {}..{}", action.position, action.id, state->low,
                                      state->high));
    } else if (!code || !tsl::isButtonClass(*code)) {
        throw Refused(fmt::format("control {} is not a button", action.id));
    }
    if (!IsWindowEnabled(hwnd)) throw Refused(fmt::format("the panel disables control {}", action.id));
}

void WorkerSession::work(HWND panel, const Action& action)
{
    const HWND hwnd = GetDlgItem(panel, action.id);
    if (action.isDrag)
        tsl::dragSlider(hwnd, action.position);
    else
        tsl::clickButton(hwnd);
}

void WorkerSession::act(const Action& action)
{
    if (actions_.size() >= kMaxActions) throw Refused("this session has taken all the actions it can; start another");
    check(live_->panel(), action);
    boxes_.clear();
    keepBoxes_ = true;
    work(live_->panel(), action);
    keepBoxes_ = false;
    actions_.push_back(action);
}

void WorkerSession::click(WORD id)
{
    act({false, id, 0});
}

void WorkerSession::drag(WORD id, int position)
{
    if (position < INT16_MIN || position > INT16_MAX) throw Refused(fmt::format("{} is no slider position", position));
    act({true, id, static_cast<std::int16_t>(position)});
}

void WorkerSession::setSeed(std::int32_t seed)
{
    if (seed < 0 || seed > kMostSeed)
        throw Refused(fmt::format("seed {} is outside 0..{} (the effects take 16 bits of it)", seed, kMostSeed));
    seed_ = seed;
    boxes_.clear();
    openLive();
}

void WorkerSession::rerollSeed()
{
    std::int32_t next = seed_;
    while (next == seed_) next = drawSeed();
    setSeed(next);
}

RenderOutcome WorkerSession::render(bool full, const std::function<bool(int, int)>& progress)
{
    if (!loaded_) throw Refused("there is no image yet: upload one");
    bool stopped = false;
    INT processed = 0;
    Image result;
    // The live panel's activation ends first: one activation at a time.
    live_.reset();
    try {
        auto session = activate(full ? loaded_->image : preview_);
        processed = session->process([&](int done, int total) {
            if (!stopped && progress) stopped = progress(done, total);
            return stopped;
        });
        if (!stopped && processed != 0) result = session->takeResult();
    } catch (...) {
        openLive();
        throw;
    }
    openLive();
    if (stopped) return {.cancelled = true};
    if (processed == 0) throw std::runtime_error("the effect stopped before finishing the image");

    const auto file = folder_ / (full ? "result.png" : "preview.png");
    try {
        if (full)
            io::writeImage(file, result, *loaded_, false);
        else
            io::writeImage(file, result, {}, {}, true);
    } catch (const io::Error& e) {
        throw std::runtime_error(replaceAll(e.what(), file.string(), file.filename().string()));
    }
    RenderOutcome outcome{.width = result.width(), .height = result.height(), .png = readFile(file)};
    std::filesystem::remove(file);
    return outcome;
}

std::string WorkerSession::stateJson()
{
    JsonWriter json;
    json.beginObject().key("panel").raw(panelJson(readPanel(live_->panel())));
    json.field("seed", static_cast<std::int64_t>(seed_));
    json.key("image");
    if (loaded_) {
        json.beginObject()
            .field("width", loaded_->image.width())
            .field("height", loaded_->image.height())
            .field("kind", io::kindOf(loaded_->image.format()))
            .field("previewWidth", preview_.width())
            .field("previewHeight", preview_.height())
            .endObject();
    } else {
        json.null();
    }
    if (!notice_.empty()) json.field("notice", notice_);
    json.key("messages").beginArray();
    for (const auto& box : boxes_)
        json.beginObject()
            .field("caption", box.caption)
            .field("text", box.text)
            .field("style", static_cast<int>(box.style))
            .endObject();
    json.endArray().key("cursors").beginArray();
    for (const auto& file : files_)
        if (const auto hot = file.name.ends_with(".cur") ? cursorHotSpot(file.bytes) : std::nullopt)
            json.beginObject().field("file", file.name).field("x", hot->x).field("y", hot->y).endObject();
    return json.endArray().endObject().take();
}

void WorkerSession::setNotice(std::string notice)
{
    notice_ = std::move(notice);
}

std::vector<fxrc::ResourceFile> WorkerSession::files() const
{
    return files_;
}

}  // namespace fx::web
