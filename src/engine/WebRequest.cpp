#include "engine/WebRequest.hpp"

#include <algorithm>
#include <vector>

#include <curl/curl.h>

#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace engine {

namespace {

// The process-wide multi handle and the requests attached to it. Deliberately never freed: a
// request owned by a static could otherwise outlive it at exit.
struct Multi {
    CURLM* handle = nullptr;
    std::vector<WebRequest*> running;
};

Multi& multi() {
    static Multi* m = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* created = new Multi;
        created->handle = curl_multi_init();
        return created;
    }();
    return *m;
}

} // namespace

std::unique_ptr<WebRequest> WebRequest::get(const std::string& url) {
    return std::unique_ptr<WebRequest>(new WebRequest(url, {}));
}

std::unique_ptr<WebRequest> WebRequest::getToFile(const std::string& url, const std::string& path) {
    return std::unique_ptr<WebRequest>(new WebRequest(url, path));
}

WebRequest::WebRequest(std::string url, std::string filePath)
    : url_(std::move(url)), errorBuffer_(new char[CURL_ERROR_SIZE]), filePath_(std::move(filePath)),
      maxBytes_(Settings::instance().byteCap(Settings::DOWNLOAD_MAX_BYTES)) {
    errorBuffer_[0] = '\0';
    Multi& m = multi();
    CURL* easy = curl_easy_init();
    if (!easy || !m.handle) {
        if (easy) curl_easy_cleanup(easy);
        done_ = true;
        error_ = "cannot create a web request";
        Log::error(error_ + " for " + url_);
        return;
    }
    const long connectTimeout = Settings::instance().getInt("downloadConnectTimeoutSeconds", 15);
    const long lowSpeedTime = Settings::instance().getInt("downloadLowSpeedTimeSeconds", 30);

    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, std::max(1L, connectTimeout));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, lowSpeedTime));
    // Refuses a longer Content-Length before any body; onBody stops a body that has none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);

    if (curl_multi_add_handle(m.handle, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        done_ = true;
        error_ = "cannot start a web request";
        Log::error(error_ + " for " + url_);
        return;
    }
    easy_ = easy;
    m.running.push_back(this);
}

WebRequest::~WebRequest() { release(); }

void WebRequest::release() {
    if (!easy_) return;
    Multi& m = multi();
    curl_multi_remove_handle(m.handle, static_cast<CURL*>(easy_));
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
    m.running.erase(std::remove(m.running.begin(), m.running.end(), this), m.running.end());
}

std::size_t WebRequest::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<WebRequest*>(self);
    const std::size_t n = size * count;
    // Returning less than n makes curl end the transfer with a write error.
    if (n > request->maxBytes_ - request->received_) {
        request->tooLong_ = true;
        return 0;
    }
    if (!request->filePath_.empty()) {
        if (!request->openFile() || !request->file_->write(data, n)) {
            request->writeFailed_ = true;
            return 0;
        }
    } else {
        request->body_.insert(request->body_.end(), data, data + n);
    }
    request->received_ += n;
    return n;
}

bool WebRequest::openFile() {
    if (!file_) file_ = std::make_unique<FileWriter>(filePath_);
    return file_->isOpen();
}

void WebRequest::refresh() {
    auto* easy = static_cast<CURL*>(easy_);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) contentLength_ = length;
    long code = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) status_ = code;
    progress_ =
        contentLength_ > 0
            ? std::min(1.0f, static_cast<float>(static_cast<double>(received_) / static_cast<double>(contentLength_)))
            : 0.0f;
}

std::string WebRequest::bodyError(int curlCode) const {
    const auto code = static_cast<CURLcode>(curlCode);
    if (tooLong_ || code == CURLE_FILESIZE_EXCEEDED)
        return "longer than the " + std::to_string(maxBytes_) + " bytes a download may have (" +
               Settings::DOWNLOAD_MAX_BYTES.key + ")";
    if (writeFailed_) return "cannot write " + filePath_;
    if (code != CURLE_OK)
        return errorBuffer_[0] ? std::string(errorBuffer_.get()) : std::string(curl_easy_strerror(code));
    if (status_ >= 400) return "HTTP " + std::to_string(status_);
    // curl ends a short body with an error of its own; this holds whatever path it took.
    if (contentLength_ >= 0 && received_ != static_cast<std::uint64_t>(contentLength_))
        return "received " + std::to_string(received_) + " of the " + std::to_string(contentLength_) +
               " bytes announced";
    return {};
}

void WebRequest::finish(int curlCode) {
    refresh();
    error_ = bodyError(curlCode);
    if (!filePath_.empty()) {
        // An empty body never opened its file.
        if (error_.empty() && !(openFile() && file_->finish())) error_ = "cannot write " + filePath_;
        if (!error_.empty() && file_) file_->discard();
    }
    done_ = true;
    release();
    if (!error_.empty()) Log::warn("web request " + url_ + " failed: " + error_);
}

void WebRequest::pollAll() {
    Multi& m = multi();
    if (m.running.empty()) return;
    int stillRunning = 0;
    curl_multi_perform(m.handle, &stillRunning);

    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest* request = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
        // finish() removes the handle, which frees msg; read the result first.
        const int result = msg->data.result;
        if (request) request->finish(result);
    }
    for (WebRequest* request : m.running) request->refresh();
}

int WebRequest::runningCount() { return static_cast<int>(multi().running.size()); }

} // namespace engine
