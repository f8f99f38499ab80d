#include "host/web/web_server.h"

#include <httplib.h>

#include <stdexcept>

#include <fmt/format.h>

#include "host/web/json_writer.h"
#include "host/web/page_files.h"
#include "host/web/request_guard.h"

namespace fx::web {
namespace {

constexpr const char* kJson = "application/json";

bool isApi(const httplib::Request& req)
{
    return req.path.starts_with("/api/");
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
    case 413: return "the request is larger than this server takes";
    case 414: return "the address is too long";
    default: return "the request failed";
    }
}

}  // namespace

struct WebServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)), token(randomHex128()) {}

    void routes();
    void servePage(const httplib::Request& req, httplib::Response& res, std::string_view name);
    std::string effectsJson() const;

    ServerOptions options;
    std::string token;
    int port = 0;
    std::optional<RequestGuard> guard;
    httplib::Server http;
};

void WebServer::Impl::servePage(const httplib::Request& req, httplib::Response& res, std::string_view name)
{
    const auto file = pageFile(name);
    if (!file) return setError(req, res, 404, statusText(404));
    std::string body(file->bytes.begin(), file->bytes.end());
    // The page learns its token from itself; no other site can read it.
    if (name == "index.html") {
        const std::string mark = "@FX_TOKEN@";
        for (auto at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
            body.replace(at, mark.size(), token);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, std::string(contentTypeFor(name)));
}

std::string WebServer::Impl::effectsJson() const
{
    JsonWriter json;
    json.beginObject().key("effects").beginArray();
    for (const auto& effect : options.effects)
        json.beginObject()
            .field("name", effect.name)
            .field("title", effect.title)
            .field("usesSeed", effect.usesSeed)
            .endObject();
    json.endArray();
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
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const Verdict verdict = guard->check({
            .method = req.method,
            .path = req.path,
            .host = req.get_header_value("Host"),
            .origin = req.get_header_value("Origin"),
            .headerToken = req.get_header_value(std::string(RequestGuard::kTokenHeader)),
            .queryToken = req.method == "GET" ? req.get_param_value(std::string(RequestGuard::kTokenParameter)) : "",
        });
        if (verdict != Verdict::Allowed) {
            setError(req, res, 403, refusal(verdict));
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body refused by its announced length is never read: the
        // connection closes after the answer.
        switch (checkContentLength(req.get_header_value("Content-Length"), options.maxUploadBytes)) {
        case LengthVerdict::Malformed: setError(req, res, 400, statusText(400)); break;
        case LengthVerdict::TooLarge: setError(req, res, 413, statusText(413)); break;
        default: return httplib::Server::HandlerResponse::Unhandled;
        }
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Every status from 400 up that no handler explained gets a page of its own.
    http.set_error_handler(httplib::Server::Handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.body.empty()) setError(req, res, res.status, statusText(res.status));
    }));
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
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
}

WebServer::WebServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options)))
{
    impl_->http.set_payload_max_length(impl_->options.maxUploadBytes);
    impl_->http.new_task_queue = [] { return new httplib::ThreadPool(24); };
}

WebServer::~WebServer()
{
    stop();
}

int WebServer::bind(int port)
{
    const char* host = "127.0.0.1";
    if (port == 0) {
        port = impl_->http.bind_to_any_port(host);
        if (port < 0) throw std::runtime_error("cannot listen on 127.0.0.1: no free port");
    } else if (!impl_->http.bind_to_port(host, port)) {
        throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1:{}: the port is taken or not allowed", port));
    }
    impl_->port = port;
    impl_->guard.emplace(port, impl_->token);
    impl_->routes();
    return port;
}

void WebServer::run()
{
    if (!impl_->guard) throw std::logic_error("WebServer::run before bind");
    impl_->http.listen_after_bind();
}

void WebServer::stop()
{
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
