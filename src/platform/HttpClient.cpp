/*
 * Runs HTTP transfers through one curl multi handle that a single worker thread drives. Send and
 * Abort only queue work under a mutex and wake the worker, which starts, advances and ends the
 * transfers in its loop. A transfer that ends normally, fails or is aborted leaves through Finish,
 * while one refused before it starts goes straight to Post. Post hands the completion to the
 * caller's poster from the worker thread. The URL helpers at the end decide which hosts may be
 * reached over plain HTTP.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace bz {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only text is lowered, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// One transfer: owned by the worker from Send to completion.
struct Transfer final {
    uint64_t id = 0;
    // Must stay alive and unchanged while curl runs, because curl reads the POST body from this
    // string without copying it.
    HttpRequestData request;
    HttpCompletion done;
    HttpPoster post;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpResponse response;
    bool gotStatus = false;
    // Tells a body refused by WriteBody from other write errors, since curl reports both with the
    // same code.
    bool tooLarge = false;
    size_t maxBytes = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The test comes before the append, so the stored body never exceeds the limit; a body of
    // exactly maxBytes is accepted. With a limit of 1000 and 900 bytes stored, a block of 200 is
    // refused whole.
    if (t->response.body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl stops the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

// Keeps the reason phrase of the last status line (curl does not hand it out).
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (StartsWithNoCase(line, "http/")) {
        t->gotStatus = true;
        // A transfer can bring several status lines, such as an interim 100 before the final one;
        // clearing here lets the last one win.
        t->response.reason.clear();
        // "HTTP/1.1 404 Not Found\r\n"
        size_t sp1 = line.find(' ');
        // Without the npos test, sp1 + 1 would wrap to 0 and the search would start again from the
        // beginning. In the example above sp1 is 8 and sp2 is 12, so the reason starts at 13.
        size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp2 != std::string_view::npos) {
            std::string_view reason = line.substr(sp2 + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) {
                reason.remove_suffix(1);
            }
            t->response.reason = std::string(reason);
        }
    }
    return n;
}

class CurlHttpClient final : public IHttpClient {
public:
    explicit CurlHttpClient(const HttpClientSettings& settings) : settings_(settings) {
        static std::once_flag global;
        // curl's global set-up is done once per process, however many clients are made.
        std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        if (settings_.maxConnectionsPerServer > 0) {
            curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                              static_cast<long>(settings_.maxConnectionsPerServer));
        }
        // Started last, because Run uses multi_ and the queues at once.
        worker_ = std::thread([this] { Run(); });
    }

    ~CurlHttpClient() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // curl_multi_wakeup may be called from another thread, and a wake-up sent while the worker
        // is not polling makes its next poll return at once, so it is not lost. The join must come
        // before the multi handle is freed. It also means the client must not be destroyed from
        // inside a poster, which runs on the worker.
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
    }

    uint64_t Send(HttpRequestData request, HttpCompletion done, HttpPoster post) override {
        auto t = std::make_unique<Transfer>();
        t->id = ++lastId_;
        t->request = std::move(request);
        t->done = std::move(done);
        t->post = std::move(post);
        t->maxBytes = settings_.maxResponseBytes;
        const uint64_t id = t->id;
        // Counted before the worker can see the transfer; otherwise Post could subtract first and
        // the unsigned count would wrap.
        inFlight_.fetch_add(1);
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
        return id;
    }

    void Abort(uint64_t id) override {
        {
            std::lock_guard lock(mutex_);
            aborts_.push_back(id);
        }
        curl_multi_wakeup(multi_);
    }

    size_t InFlight() const override { return inFlight_.load(); }

private:
    void Run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> incoming;
            std::vector<uint64_t> aborts;
            bool stopping = false;
            {
                // The queues are swapped out so that no lock is held while curl works or a poster
                // runs; a poster that calls Send would otherwise deadlock.
                std::lock_guard lock(mutex_);
                incoming.swap(incoming_);
                aborts.swap(aborts_);
                stopping = stopping_;
            }
            // Transfers in the swapped batch have no curl handles yet, so destroying the local
            // vector is enough to drop them.
            if (stopping) {
                break;
            }
            for (auto& t : incoming) {
                Start(std::move(t));
            }
            // Aborts come after the starts: a Send followed at once by an Abort can arrive in the
            // same batch, and the id must be in running_ to be found.
            for (uint64_t id : aborts) {
                if (auto it = running_.find(id); it != running_.end()) {
                    Finish(*it->second, HttpFinalState::Aborted, {});
                }
            }
            int still = 0;
            curl_multi_perform(multi_, &still);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) {
                    continue;
                }
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                if (raw) {
                    // The result is passed by value, because the message is no longer valid once
                    // Finish removes the handle from the multi handle.
                    Complete(*raw, msg->data.result);
                }
            }
            // Returns early on socket activity or a wake-up; one second is only the longest wait.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: nothing more is posted; the owners are gone with the game.
        for (auto& [id, t] : running_) {
            curl_multi_remove_handle(multi_, t->easy);
            Release(*t);
        }
        running_.clear();
        // Picks up requests queued after the last swap.
        std::lock_guard lock(mutex_);
        incoming_.clear();
    }

    void Start(std::unique_ptr<Transfer> t) {
        const std::string& url = t->request.url;
        // Refused requests never get a curl handle or enter running_, yet they still complete once
        // through Post.
        if (StartsWithNoCase(url, "http://") && !IsLoopbackHost(UrlHost(url))) {
            Post(*t, HttpResult{HttpFinalState::Error, std::nullopt,
                                "plain HTTP is only allowed to a loopback host"});
            return;
        }
        if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
            Post(*t, HttpResult{HttpFinalState::Error, std::nullopt, "unsupported URL scheme"});
            return;
        }
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        // curl keeps this raw pointer. It stays valid when the unique_ptr moves into running_,
        // since the Transfer itself does not move.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        // Keeps curl from using signals for timeouts, which do not suit a program with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is handed back as its 3xx answer. The scheme and loopback checks above were
        // made for this URL only, so following one would go round them.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings_.caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, settings_.caFile.c_str());
        }
        if (settings_.requestTimeoutSeconds > 0) {
            curl_easy_setopt(e, CURLOPT_TIMEOUT,
                             static_cast<long>(settings_.requestTimeoutSeconds));
        }
        if (settings_.connectTimeoutSeconds > 0) {
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT,
                             static_cast<long>(settings_.connectTimeoutSeconds));
        }
        // Refuses an answer whose announced length is too big before its body arrives; WriteBody
        // covers answers that announce no length.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(settings_.maxResponseBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        for (const auto& [name, value] : t->request.headers) {
            t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
        }
        // No "Expect: 100-continue" round trip for bodies over 1 KiB.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (t->request.method == HttpMethod::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // With the size given, curl does not look for a terminating zero, so the body may
            // contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.data());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_multi_add_handle(multi_, e);
        const uint64_t id = t->id;
        running_.emplace(id, std::move(t));
    }

    void Complete(Transfer& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Any complete answer counts as Finished, a 404 or 500 too; callers look at the status to
        // judge success.
        if (code == CURLE_OK) {
            t.response.status = static_cast<int>(status);
            Finish(t, HttpFinalState::Finished, {});
            return;
        }
        if (code == CURLE_OPERATION_TIMEDOUT) {
            // Connected when the transfer phase began (the connect time alone reads 0 on some
            // curl versions even after a connection).
            curl_off_t connectTime = 0;
            curl_off_t pretransferTime = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransferTime);
            // If the connect limit runs out with no connection, both times are 0 and the state is
            // ConnectionTimedOut. A server that accepts and then stays silent gives TimedOut.
            const bool connected = connectTime > 0 || pretransferTime > 0;
            Finish(t, connected ? HttpFinalState::TimedOut : HttpFinalState::ConnectionTimedOut,
                   {});
            return;
        }
        std::string message;
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            message = "response body over " + std::to_string(settings_.maxResponseBytes) +
                      " bytes refused";
        } else {
            message = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        }
        Finish(t, HttpFinalState::Error, message);
    }

    // Takes the transfer out of the multi handle and posts its completion.
    void Finish(Transfer& t, HttpFinalState state, std::string message) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        HttpResult result;
        result.state = state;
        result.errorMessage = std::move(message);
        // A refused oversized body is not handed on, whatever status came with it.
        if (status > 0 && !t.tooLarge) {
            t.response.status = static_cast<int>(status);
            result.response = std::move(t.response);
        } else if (status > 0 && state != HttpFinalState::Finished) {
            // An oversized answer keeps its status and reason, but its body is left empty.
            result.response = HttpResponse{static_cast<int>(status), t.response.reason, {}};
        }
        curl_multi_remove_handle(multi_, t.easy);
        const uint64_t id = t.id;
        auto it = running_.find(id);
        // t refers to the object the map owns, so ownership is taken before the erase; otherwise t
        // and its completion would be destroyed with the entry.
        std::unique_ptr<Transfer> owned = std::move(it->second);
        running_.erase(it);
        Release(*owned);
        Post(*owned, std::move(result));
    }

    void Post(Transfer& t, HttpResult result) {
        // The poster's work is a std::function, which may be copied; sharing the result keeps its
        // body from being copied along.
        auto done = std::make_shared<HttpCompletion>(std::move(t.done));
        auto shared = std::make_shared<HttpResult>(std::move(result));
        // Lowered before the poster is called, so a completion that reads InFlight does not count
        // its own request.
        inFlight_.fetch_sub(1);
        if (t.post) {
            t.post([done, shared] {
                if (*done) {
                    (*done)(std::move(*shared));
                }
            });
        }
    }

    // Transfer has no destructor for its curl handles, so each path that drops a started transfer
    // calls this after removing it from the multi handle.
    static void Release(Transfer& t) {
        if (t.easy) {
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headers) {
            curl_slist_free_all(t.headers);
            t.headers = nullptr;
        }
    }

    HttpClientSettings settings_;
    CURLM* multi_ = nullptr;
    std::thread worker_;
    // Guards stopping_, incoming_ and aborts_.
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<uint64_t> aborts_;
    std::map<uint64_t, std::unique_ptr<Transfer>> running_;  // worker thread only
    std::atomic<uint64_t> lastId_{0};
    std::atomic<size_t> inFlight_{0};
};

}  // namespace

std::unique_ptr<IHttpClient> MakeCurlHttpClient(const HttpClientSettings& settings) {
    return std::make_unique<CurlHttpClient>(settings);
}

bool IsLoopbackHost(std::string_view host) {
    const std::string h = Lower(host);
    if (h == "localhost" || h == "::1") {
        return true;
    }
    // 127.x.y.z, written as a dotted quad.
    if (h.rfind("127.", 0) != 0) {
        return false;
    }
    int dots = 0;
    for (char c : h) {
        if (c == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return dots == 3;
}

std::string UrlHost(std::string_view url) {
    if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    // The path is cut off before the search for '@', so an '@' in a path or query is not taken for
    // the end of a user name.
    url = url.substr(0, url.find_first_of("/?#"));
    if (size_t at = url.rfind('@'); at != std::string_view::npos) {
        url.remove_prefix(at + 1);
    }
    // An IPv6 host contains colons itself, so it must be handled before the port is split off. For
    // "[::1]:80", close is 4 and three characters from index 1 give "::1".
    if (!url.empty() && url.front() == '[') {
        size_t close = url.find(']');
        return Lower(url.substr(1, close == std::string_view::npos ? url.npos : close - 1));
    }
    return Lower(url.substr(0, url.find(':')));
}

std::string UrlWithoutQuery(std::string_view url) {
    return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace bz
