/*
 * Serves the page and a JSON API on the loopback address and passes the work on sessions to
 * SessionManager and Session. bind() must come before run(): it learns the port, builds the guard
 * from it and registers the routes. A request first meets the pre-routing handler, which asks the
 * guard and checks the body's headers; most session routes then go through withSession(), which
 * finds the session and turns exceptions into answers. Uploads, renders and encodings answer with
 * a job id to follow as an event stream. A second thread reaps sessions until stop() sets the flag
 * that the streams watch too.
 */
#include "host/web/web_server.h"

#include <httplib.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "host/web/json_writer.h"
#include "host/web/loopback_server.h"
#include "host/web/page_files.h"
#include "host/web/request_guard.h"
#include "host/web/session_manager.h"
#include "host/web/worker_session.h"

namespace fx::web {
namespace {

constexpr const char* kJson = "application/json";

bool isApi(const httplib::Request& req)
{
    return req.path.starts_with("/api/");
}

// Has to stay in step with the image route in sessionRoutes(): an upload at a path this does not
// match would be held to the limit for small forms.
const std::regex kUploadPath("/api/s/[0-9a-f]{32}/image");

// The one request whose body may be large or chunked: an image's upload.
bool isUpload(const httplib::Request& req)
{
    return req.method == "POST" && std::regex_match(req.path, kUploadPath);
}

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// An error answer: JSON for the page's script, a small page for a person.
void setError(const httplib::Request& req, httplib::Response& res, int status, std::string_view message)
{
    res.status = status;
    if (isApi(req)) {
        res.set_content(JsonWriter().beginObject().field("error", message).endObject().take(), kJson);
        return;
    }
    res.set_content(fmt::format("<!doctype html><html><head><meta charset=\"utf-8\"><title>fx serve: {0}</title>"
                                "</head><body><h1>{0}</h1><p>{1}</p></body></html>\n",
                                status, htmlEscaped(message)),
                    "text/html; charset=utf-8");
}

std::string_view statusText(int status)
{
    switch (status) {
    case 400: return "the request is malformed";
    case 403: return "the request is refused";
    case 404: return "there is nothing here";
    case 405: return "the method is not allowed here";
    case 411: return "the request's body must say its length";
    case 413: return "the request is larger than this server takes";
    case 414: return "the address is too long";
    case 415: return "the request's body is of a kind this server does not take";
    default: return "the request failed";
    }
}

// A whole decimal number, or nothing.
std::optional<int> wholeNumber(const std::string& text)
{
    // from_chars takes a leading minus but no plus or space. "-5" gives -5; "12a" stops at the a,
    // short of the end, and "99999999999" is beyond int's range, so both give nothing.
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
    return value;
}

// A missing parameter reads as an empty string and is refused like a malformed one. Call it inside
// withSession(), which turns the exception into a 409.
int numberParam(const httplib::Request& req, const char* name)
{
    const auto value = wholeNumber(req.get_param_value(name));
    if (!value) throw SessionRefused(fmt::format("'{}' must be a whole number", name));
    return *value;
}

const char* jobStateLabel(JobView::State state)
{
    switch (state) {
    case JobView::State::Running: return "progress";
    case JobView::State::Done: return "done";
    case JobView::State::Cancelled: return "cancelled";
    case JobView::State::Failed: return "failed";
    default: return "ended";
    }
}

const char* jobKindLabel(JobView::Kind kind)
{
    switch (kind) {
    case JobView::Kind::Run: return "run";
    case JobView::Kind::Encode: return "encode";
    default: return "read";
    }
}

const char* stageLabel(Stage stage)
{
    switch (stage) {
    case Stage::Applying: return "applying";
    case Stage::Encoding: return "encoding";
    default: return "reading";
    }
}

// A download's Content-Disposition: the name as ASCII for any client, and
// as UTF-8 for those that read it.
std::string attachment(std::string_view name)
{
    std::string plain;
    std::string encoded;
    // "my é.png" in UTF-8 gives the plain name "my __.png", as é is two bytes, and the encoded one
    // "my%20%C3%A9.png". Quotes, backslashes and line breaks become underscores, so a name cannot
    // close the quoted string or begin a new header.
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool safe = std::isalnum(byte) || c == '-' || c == '_' || c == '.';
        plain += safe || c == ' ' ? c : '_';
        encoded += safe ? std::string(1, c) : fmt::format("%{:02X}", byte);
    }
    return fmt::format("attachment; filename=\"{}\"; filename*=UTF-8''{}", plain, encoded);
}

// Goes out as the data of one server-sent event, where a line break would end the field, so the
// text must stay on one line.
std::string jobJson(const JobView& job)
{
    return JsonWriter()
        .beginObject()
        .field("job", job.id)
        .field("kind", jobKindLabel(job.kind))
        .field("stage", stageLabel(job.stage))
        .field("done", job.done)
        .field("total", job.total)
        .field("width", job.width)
        .field("height", job.height)
        .field("message", job.message)
        .field("name", job.name)
        .field("frames", job.frames)
        .endObject()
        .take();
}

ConnectionLimits connectionLimits(const ServerOptions& options)
{
    ConnectionLimits limits;
    limits.arrival.timeout = options.arrivalTimeout;
    limits.bodyTimeout = options.bodyTimeout;
    return limits;
}

// The status that refuses a request's body before any of it is read, or 0.
int bodyRefusal(const httplib::Request& req, std::size_t maxUploadBytes)
{
    switch (checkContentLength(req.get_header_value("Content-Length"), maxUploadBytes)) {
    case LengthVerdict::Malformed: return 400;
    case LengthVerdict::TooLarge: return 413;
    default: break;
    }
    // The length counts the bytes as sent, not what a compressed body unpacks to, so only a plain
    // body is taken.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") return 415;
    const bool chunked = req.has_header("Transfer-Encoding");
    // Without either, a body would be read until the connection closes.
    if (req.method == "POST" && !chunked && !req.has_header("Content-Length")) return 411;
    // A raw image passes, with a length or chunked. A multipart form is refused because the upload
    // handler takes the body's bytes as the image itself.
    if (isUpload(req)) return req.is_multipart_form_data() ? 415 : 0;
    // Every other body is a small form.
    if (chunked) return 411;
    if (checkContentLength(req.get_header_value("Content-Length"), ArrivalLimits{}.smallBody) != LengthVerdict::Fine)
        return 413;
    return 0;
}

// One of the uploads that may arrive at once, or 503.
class UploadSlot {
public:
    UploadSlot(std::atomic<std::size_t>& arriving, std::size_t most) : arriving_(arriving)
    {
        // fetch_add gives the count before this upload: with 2 allowed, a third one reads 2 and is
        // turned away. It takes its own count back here, since the destructor does not run for an
        // object whose constructor threw.
        if (arriving_.fetch_add(1) >= most) {
            arriving_.fetch_sub(1);
            throw Busy();
        }
    }
    ~UploadSlot() { arriving_.fetch_sub(1); }
    UploadSlot(const UploadSlot&) = delete;
    UploadSlot& operator=(const UploadSlot&) = delete;

    struct Busy {};

private:
    std::atomic<std::size_t>& arriving_;
};

}  // namespace

// Member order matters. options comes before sessions, which keeps a reference to it. Destruction
// runs in reverse: http goes first and then reaper, whose thread is joined while the sessions, the
// mutex and the flag it uses still exist. guard is empty until bind() knows the port.
struct WebServer::Impl {
    explicit Impl(ServerOptions o)
        : options(std::move(o)), token(randomHex128()), sessions(options), http(connectionLimits(options))
    {
    }

    void routes();
    void sessionRoutes();
    void servePage(const httplib::Request& req, httplib::Response& res, std::string_view name);
    std::string effectsJson() const;
    // Runs `work` on the session the path names; its refusals and the
    // session's end become error answers.
    template <typename Work>
    void withSession(const httplib::Request& req, httplib::Response& res, Work work);
    void reapUntilStopped();

    ServerOptions options;
    std::string token;
    int port = 0;
    std::optional<RequestGuard> guard;
    SessionManager sessions;
    // Guards stopped, which the reaper and the event streams read.
    std::mutex stopping;
    std::condition_variable stopSignal;
    bool stopped = false;
    std::jthread reaper;
    std::atomic<std::size_t> uploading{0};
    LoopbackServer http;
};

template <typename Work>
void WebServer::Impl::withSession(const httplib::Request& req, httplib::Response& res, Work work)
{
    try {
        // The routes that come here begin with the id's pattern, so group 1 is the id and a
        // route's own number or name is group 2. The shared pointer keeps the session alive while
        // work runs, even if another request ends it meanwhile.
        work(sessions.find(req.matches[1].str()));
    } catch (const SessionEnded& e) {
        // 410 with "ended" set says that the session is gone for good, where the 409 below refuses
        // only this request.
        res.status = 410;
        res.set_content(JsonWriter().beginObject().field("error", e.what()).field("ended", true).endObject().take(),
                        kJson);
    } catch (const SessionRefused& e) {
        setError(req, res, 409, e.what());
    }
}

void WebServer::Impl::reapUntilStopped()
{
    // The lock is given up while sessions are reaped, so that stop() and the event streams need
    // not wait for that. A stop in the meantime is not missed: wait_for looks at the flag before
    // it sleeps.
    std::unique_lock lock(stopping);
    while (!stopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return stopped; })) {
        lock.unlock();
        sessions.reapIdle(Session::Clock::now());
        lock.lock();
    }
}

void WebServer::Impl::sessionRoutes()
{
    const std::string s = "/api/s/([0-9a-f]{32})";
    using Req = const httplib::Request&;
    using Res = httplib::Response&;

    http.Post("/api/sessions", [this](Req req, Res res) {
        try {
            const auto session = sessions.create(req.get_param_value("effect"));
            JsonWriter json;
            // state() is JSON already, so it goes in raw; as a field it would become a quoted
            // string.
            json.beginObject().field("session", session->id()).key("state").raw(session->state()).endObject();
            res.status = 201;
            res.set_content(json.take(), kJson);
        } catch (const SessionRefused& e) {
            setError(req, res, 409, e.what());
        } catch (const SessionEnded& e) {
            // Here it means that the worker could not open the session, a failure on the server's
            // side, so 500 and not 410.
            setError(req, res, 500, e.what());
        }
    });
    http.Get(s + "/state", [this](Req req, Res res) {
        withSession(req, res,
                    [&](const std::shared_ptr<Session>& session) { res.set_content(session->state(), kJson); });
    });
    http.Post(s + "/click", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            res.set_content(session->click(numberParam(req, "id")), kJson);
        });
    });
    http.Post(s + "/slider", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            res.set_content(session->drag(numberParam(req, "id"), numberParam(req, "position")), kJson);
        });
    });
    http.Post(s + "/seed", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            // With reroll=1 the seed parameter is not looked at; otherwise a missing or malformed
            // seed is refused.
            const bool reroll = req.get_param_value("reroll") == "1";
            res.set_content(session->seed(reroll ? std::nullopt : std::optional(numberParam(req, "seed"))), kJson);
        });
    });
    // The body is counted as it arrives, however it is sent, and no more
    // of it is read once it passes the cap.
    http.Post(s + "/image", [this](Req req, Res res, const httplib::ContentReader& read) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            std::string body;
            try {
                // Held only while the body arrives: the end of this try block gives the slot back,
                // before the worker gets the image.
                const UploadSlot slot(uploading, options.maxUploadsAtOnce);
                bool tooLarge = false;
                const bool whole = read([&](const char* data, std::size_t n) {
                    // body never holds more than the cap, so the subtraction cannot wrap. With a
                    // cap of 100 and 90 held, 10 more bytes fit exactly and 11 stop the read.
                    tooLarge = n > options.maxUploadBytes - body.size();
                    if (!tooLarge) body.append(data, n);
                    return !tooLarge;
                });
                // A read that failed without passing the cap was cut short or malformed, hence the
                // 400. Part of the body may be unread, and on a connection kept open it would be
                // taken for the next request.
                if (!whole) {
                    LoopbackServer::closeAfterAnswer();
                    return setError(req, res, tooLarge ? 413 : 400, statusText(tooLarge ? 413 : 400));
                }
            } catch (const UploadSlot::Busy&) {
                LoopbackServer::closeAfterAnswer();
                return setError(req, res, 503, "other uploads are arriving: try again in a moment");
            }
            // A frame chosen without a body is one of the starting image's.
            const auto frame = req.has_param("frame") ? std::optional(numberParam(req, "frame")) : std::nullopt;
            if (body.empty() && !frame) throw SessionRefused("the upload is empty");
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
            const int job = session->upload({bytes, body.size()}, req.get_param_value("name"), frame);
            res.set_content(JsonWriter().beginObject().field("job", job).endObject().take(), kJson);
            // The worker has the image now; this process gives its copy back.
            std::string().swap(body);
            ::malloc_trim(0);
        });
    });
    http.Post(s + "/render", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const int job = session->render();
            res.set_content(JsonWriter().beginObject().field("job", job).endObject().take(), kJson);
        });
    });
    // At most nine digits, so std::stoi cannot overflow: 999999999 is below int's 2147483647. The
    // other job routes rely on the same pattern.
    http.Post(s + R"(/jobs/(\d{1,9})/cancel)", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            session->cancel(std::stoi(req.matches[2].str()));
            res.set_content("{}", kJson);
        });
    });
    // httplib calls the provider again and again after this handler has returned, so the provider
    // holds its own pointer to the session, and `seen` carries the last version sent from one call
    // to the next.
    http.Get(s + R"(/jobs/(\d{1,9})/events)", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const int job = std::stoi(req.matches[2].str());
            res.set_header("Cache-Control", "no-store");
            res.set_chunked_content_provider(
                "text/event-stream", [this, session, job, seen = 0](std::size_t, httplib::DataSink& sink) mutable {
                    const auto view = session->watch(job, seen, std::chrono::seconds(1));
                    std::string event;
                    if (!view) {
                        event = "event: gone\ndata: {}\n\n";
                    } else if (view->version == seen) {
                        // A line that starts with a colon is a comment in an event stream and
                        // raises no event. Writing one on a quiet turn lets a closed connection
                        // show as a failed write, which ends the stream.
                        event = ": waiting\n\n";
                    } else {
                        seen = view->version;
                        event = fmt::format("event: {}\ndata: {}\n\n", jobStateLabel(view->state), jobJson(*view));
                    }
                    if (!sink.write(event.data(), event.size())) return false;
                    const bool over = !view || view->state != JobView::State::Running;
                    bool halted = false;
                    {
                        // Without this check the stream of a job still running would hold its
                        // connection open after stop().
                        const std::lock_guard lock(stopping);
                        halted = stopped;
                    }
                    if (over || halted) sink.done();
                    return true;
                });
        });
    });
    http.Post(s + R"(/jobs/(\d{1,9})/download)", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const auto format = req.get_param_value("format");
            if (!isDownloadFormat(format)) throw SessionRefused("format must be png, jpeg, webp or tiff");
            // Encoding is a job of its own: the id answered is the new job's, not the one in the
            // path.
            const int job = session->encode(std::stoi(req.matches[2].str()), format);
            res.set_content(JsonWriter().beginObject().field("job", job).endObject().take(), kJson);
        });
    });
    http.Get(s + R"(/jobs/(\d{1,9})/view)", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const auto png =
                session->view(std::stoi(req.matches[2].str()), numberParam(req, "x"), numberParam(req, "y"),
                              numberParam(req, "width"), numberParam(req, "height"), numberParam(req, "step"));
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
    });
    http.Get(s + R"(/jobs/(\d{1,9})/image)", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const auto download = session->download(std::stoi(req.matches[2].str()));
            // Opened now, the file stays readable if a newer job replaces it.
            auto file = download ? std::make_shared<std::ifstream>(download->file, std::ios::binary) : nullptr;
            if (!file || !*file)
                return setError(req, res, 404, "that job has no file (it did not finish, or a newer one replaced it)");
            file->seekg(0, std::ios::end);
            const auto size = static_cast<std::size_t>(file->tellg());
            res.set_header("Content-Disposition", attachment(download->name));
            res.set_header("Cache-Control", "no-store");
            // Called with the offset reached until `size` bytes are sent: a file of 150000 bytes
            // goes as 65536, 65536 and 18928. A read that yields nothing returns false, which
            // breaks the answer off. The stream sits in a shared pointer because the provider has
            // to be copyable, which a stream is not.
            res.set_content_provider(size, std::string(contentTypeFor(download->name)),
                                     [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         std::array<char, 65536> buffer;
                                         file->seekg(static_cast<std::streamoff>(offset));
                                         file->read(buffer.data(),
                                                    static_cast<std::streamsize>(std::min(length, buffer.size())));
                                         const auto n = static_cast<std::size_t>(file->gcount());
                                         return n > 0 && sink.write(buffer.data(), n);
                                     });
        });
    });
    // The pattern allows one dot and no slash, so a name with a folder in it does not reach
    // Session::file().
    http.Get(s + R"(/files/([A-Za-z0-9_]{1,40}\.(?:bmp|cur|txt)))", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            const auto name = req.matches[2].str();
            const auto bytes = session->file(name);
            if (!bytes) return setError(req, res, 404, statusText(404));
            res.set_content(std::string(bytes->begin(), bytes->end()), std::string(contentTypeFor(name)));
        });
    });
    // The page's heartbeat: it is still there.
    http.Post(s + "/alive", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            session->seen();
            res.set_content("{}", kJson);
        });
    });
    http.Post(s + "/end", [this](Req req, Res res) {
        withSession(req, res, [&](const std::shared_ptr<Session>& session) {
            // A second request to end the same session gets a 410 with this text for as long as
            // the reason is kept.
            sessions.end(session->id(), "This session was closed.");
            res.set_content("{}", kJson);
        });
    });
}

void WebServer::Impl::servePage(const httplib::Request& req, httplib::Response& res, std::string_view name)
{
    const auto file = pageFile(name);
    if (!file) return setError(req, res, 404, statusText(404));
    std::string body(file->bytes.begin(), file->bytes.end());
    // The page learns its token from itself; no other site can read it.
    if (name == "index.html") {
        const std::string mark = "@FX_TOKEN@";
        // The search goes on from where the token was put in. It comes to an end because the token
        // is hex digits and cannot contain the mark.
        for (auto at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
            body.replace(at, mark.size(), token);
    }
    // The token is made anew with each WebServer, so a page from the browser's cache could carry
    // one that no longer works.
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, std::string(contentTypeFor(name)));
}

std::string WebServer::Impl::effectsJson() const
{
    JsonWriter json;
    json.beginObject().key("effects").beginArray();
    for (const auto& effect : options.effects) {
        json.beginObject()
            .field("name", effect.name)
            .field("title", effect.title)
            .field("usesSeed", effect.usesSeed)
            .key("controls")
            .beginArray();
        for (const auto& control : effect.controls)
            json.beginObject()
                .field("id", control.id)
                .field("name", control.name)
                .field("help", control.help)
                .endObject();
        json.endArray().endObject();
    }
    json.endArray();
    // Only the file's name is told, not its folder; null means that there is no starting image.
    json.key("image");
    if (options.image)
        json.value(options.image->filename().string());
    else
        json.null();
    json.field("maxUploadBytes", static_cast<std::int64_t>(options.maxUploadBytes));
    return json.endObject().take();
}

void WebServer::Impl::routes()
{
    // Runs before a route is chosen or a body read. The guard's verdict comes first, so a request
    // it refuses gets 403 whatever its body. Only a GET's query is searched for a token: a
    // browser's own image and EventSource requests cannot carry an added header.
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const Verdict verdict = guard->check({
            .method = req.method,
            .path = req.path,
            .host = req.get_header_value("Host"),
            .origin = req.get_header_value("Origin"),
            .headerToken = req.get_header_value(std::string(RequestGuard::kTokenHeader)),
            .queryToken = req.method == "GET" ? req.get_param_value(std::string(RequestGuard::kTokenParameter)) : "",
        });
        const int status = verdict != Verdict::Allowed ? 403 : bodyRefusal(req, options.maxUploadBytes);
        if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
        setError(req, res, status, status == 403 ? refusal(verdict) : statusText(status));
        // A request refused here has its body left unread: the connection
        // closes after the answer.
        res.set_header("Connection", "close");
        LoopbackServer::closeAfterAnswer();
        return httplib::Server::HandlerResponse::Handled;
    });
    // Every status from 400 up that no handler explained gets a page of its own.
    http.set_error_handler(httplib::Server::Handler([](const httplib::Request& req, httplib::Response& res) {
        // Handlers that explained their refusal have written a body already, and it must not be
        // replaced.
        if (res.body.empty()) setError(req, res, res.status, statusText(res.status));
    }));
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        // Stays as the message when something other than a std::exception was thrown. What
        // withSession() does not catch ends up here.
        std::string what = "an unexpected failure";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        setError(req, res, 500, what);
    });

    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) { servePage(req, res, "index.html"); });
    http.Get(R"(/([a-z]+\.(?:css|js)))", [this](const httplib::Request& req, httplib::Response& res) {
        servePage(req, res, req.matches[1].str());
    });
    http.Get("/api/effects",
             [this](const httplib::Request&, httplib::Response& res) { res.set_content(effectsJson(), kJson); });
    sessionRoutes();
}

WebServer::WebServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options)))
{
    impl_->http.set_payload_max_length(impl_->options.maxUploadBytes);
}

WebServer::~WebServer()
{
    // Has to come before impl_ is destroyed: the reaper's loop ends only when stopped is set, and
    // the jthread's destructor would otherwise wait for it without end.
    stop();
}

int WebServer::bind(int port)
{
    // The port that comes back is the one to use from here on, for the guard as for address(). The
    // guard is made before the routes because the pre-routing handler uses it on each request.
    port = impl_->http.bindLoopback(port);
    impl_->port = port;
    impl_->guard.emplace(port, impl_->token);
    impl_->routes();
    return port;
}

void WebServer::run()
{
    // The guard exists only after bind(), so it also tells whether the port and the routes are
    // ready.
    if (!impl_->guard) throw std::logic_error("WebServer::run before bind");
    impl_->reaper = std::jthread([this] { impl_->reapUntilStopped(); });
    impl_->http.serve();
}

void WebServer::stop()
{
    {
        // Set under the mutex, so that the reaper cannot test the flag, miss the notification and
        // then sleep another turn. The destructor calls stop() again, which leaves the flag as it
        // is.
        const std::lock_guard lock(impl_->stopping);
        impl_->stopped = true;
    }
    impl_->stopSignal.notify_all();
    impl_->http.stop();
}

std::string WebServer::address() const
{
    return fmt::format("http://127.0.0.1:{}/", impl_->port);
}

const std::string& WebServer::token() const
{
    return impl_->token;
}

}  // namespace fx::web
