// The routes of Api on cpp-httplib: TLS when given a certificate, a pool of request threads.
#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace bz::server {

class Api;

struct HttpServerOptions {
    std::string certFile, keyFile;  // both empty: plain HTTP (loopback only, checked by the caller)
    int threads = 16;
};

class HttpServer final {
public:
    // Throws std::runtime_error when the certificate or key cannot be loaded.
    HttpServer(Api& api, const HttpServerOptions& options);
    ~HttpServer();
    // The port bound (port 0 picks a free one), or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; returns after the requests in flight have been answered.
    void Run();
    void Stop();
    bool IsRunning() const;

private:
    Api& api_;
    std::unique_ptr<httplib::Server> svr_;
    int listenSocket_ = -1;
};

bool IsLoopbackHost(const std::string& host);

}  // namespace bz::server
