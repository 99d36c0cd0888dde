#include "server/HttpServer.h"

#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include "server/Api.h"

namespace bz::server {
namespace {

HttpRequest FromHttplib(const httplib::Request& req) {
    HttpRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params)
        r.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) {
        std::string name = k;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        r.headers.emplace(std::move(name), v);
    }
    r.body = req.body;
    r.remoteAddr = req.remote_addr;
    return r;
}

void ToHttplib(const HttpResponse& from, httplib::Response& res) {
    res.status = from.status;
    for (const auto& [k, v] : from.headers)
        res.set_header(k, v);
    res.set_content(from.body, from.contentType.c_str());
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

HttpServer::HttpServer(Api& api, const HttpServerOptions& options) : api_(api) {
    if (!options.certFile.empty()) {
        auto ssl =
            std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
        if (!ssl->is_valid())
            throw std::runtime_error("cannot load the TLS certificate or key");
        svr_ = std::move(ssl);
    } else {
        svr_ = std::make_unique<httplib::Server>();
    }
    std::size_t poolSize = std::size_t(std::max(1, options.threads));
    svr_->new_task_queue = [poolSize] { return new httplib::ThreadPool(poolSize); };
    // One byte over the limit still reaches the handler, which answers 413 itself; longer
    // bodies are refused by the library before it reads them.
    svr_->set_payload_max_length(api_.Settings().maxBodyBytes + 1);
    // Answers go out in more than one write: without this, delayed ACKs hold each back ~40 ms.
    svr_->set_tcp_nodelay(true);
    svr_->set_keep_alive_max_count(10000);
    // The library listens with a queue of 5 connections, built into it: clients connecting at
    // once beyond that lose their SYN and retry a second later. Bind widens the queue.
    svr_->set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        listenSocket_ = sock;
    });
    svr_->set_keep_alive_timeout(5);
    svr_->set_read_timeout(10);
    svr_->set_write_timeout(10);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        ToHttplib(api_.Handle(FromHttplib(req)), res);
    };
    svr_->Get(".*", handler);
    svr_->Post(".*", handler);
    // Answers the library makes itself (too large, unreadable request, other methods) get
    // the same error body as ours.
    svr_->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            HttpResponse e =
                res.status == 413
                    ? ErrorResponse(413, "payload_too_large", "the body is over the size limit")
                : res.status == 404
                    ? ErrorResponse(404, "not_found", "no such route")
                    : ErrorResponse(res.status, "bad_request", "the request cannot be read");
            api_.GetMetrics().Request("other", res.status, 0);
            if (api_.Settings().accessLog)
                spdlog::info("access method={} route=other status={} ms=0 uid=- client={}",
                             LogSafe(req.method, 16), res.status, LogSafe(req.remote_addr, 64));
            ToHttplib(e, res);
            return httplib::Server::HandlerResponse::Handled;
        }));
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
    int bound = port == 0 ? svr_->bind_to_any_port(host) : svr_->bind_to_port(host, port) ? port : -1;
    if (bound > 0 && listenSocket_ >= 0)
        ::listen(listenSocket_, 1024);  // the system caps it at net.core.somaxconn
    return bound;
}

void HttpServer::Run() {
    svr_->listen_after_bind();
}
void HttpServer::Stop() {
    svr_->stop();
}
bool HttpServer::IsRunning() const {
    return svr_->is_running();
}

}  // namespace bz::server
