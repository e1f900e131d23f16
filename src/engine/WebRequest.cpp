#include "engine/WebRequest.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "engine/CurlLibrary.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace engine {

namespace {

// The process-wide multi handle, made once the library is loaded, and the requests not done yet:
// those held while the library loads and those transferring. Deliberately never freed: a request
// owned by a static could otherwise outlive it at exit.
struct Multi {
    CurlLibrary* library = nullptr; // null: CurlLibrary::shared()
    CURLM* handle = nullptr;
    std::vector<WebRequest*> live;
    bool failureLogged = false; // the library's failure is one line, not one per request
};

Multi& multi() {
    static Multi* m = new Multi;
    return *m;
}

CurlLibrary& library() {
    Multi& m = multi();
    return m.library ? *m.library : CurlLibrary::shared();
}

// The library's functions once it is loaded and the multi handle made; nullptr before. Never waits.
const CurlApi* readyApi() {
    const CurlApi* api = library().api();
    if (!api) return nullptr;
    Multi& m = multi();
    if (!m.handle) m.handle = api->multiInit();
    return api;
}

const CurlApi& curl() { return *library().api(); }

// What makes `url` no address a request may fetch, or empty. Checked before libcurl is needed, so
// a malformed address (one from a damaged setting, say) fails at once even while it loads; curl
// still refuses other schemes, on redirects too.
std::string addressError(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme.size() == url.size() || (scheme != "http" && scheme != "https")) return "not an http or https address";
    for (const unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return "a space or control character in the address";
    return {};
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
      maxBytes_(Settings::instance().byteCap(Settings::DOWNLOAD_MAX_BYTES)),
      connectTimeout_(Settings::instance().getInt("downloadConnectTimeoutSeconds", 15)),
      lowSpeedTime_(Settings::instance().getInt("downloadLowSpeedTimeSeconds", 30)) {
    errorBuffer_[0] = '\0';
    multi().live.push_back(this);
    if (const std::string wrong = addressError(url_); !wrong.empty()) {
        fail(wrong);
        Log::warn("web request " + url_ + " failed: " + error_);
        return;
    }
    // Until the library is there the request is held; the first pollAll() after it starts it.
    if (const CurlApi* api = readyApi()) begin(*api);
}

void WebRequest::begin(const CurlApi& api) {
    Multi& m = multi();
    CURL* easy = api.easyInit();
    if (!easy || !m.handle) {
        if (easy) api.easyCleanup(easy);
        fail("cannot create a web request");
        Log::error(error_ + " for " + url_);
        return;
    }
    auto set = api.easySetopt;
    set(easy, CURLOPT_URL, url_.c_str());
    set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(easy, CURLOPT_FOLLOWLOCATION, 1L);
    set(easy, CURLOPT_MAXREDIRS, 5L);
    set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    set(easy, CURLOPT_NOSIGNAL, 1L);
    set(easy, CURLOPT_CONNECTTIMEOUT, std::max(1L, connectTimeout_));
    set(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, lowSpeedTime_));
    // Refuses a longer Content-Length before any body; onBody stops a body that has none.
    set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    set(easy, CURLOPT_WRITEFUNCTION, &WebRequest::onBody);
    set(easy, CURLOPT_WRITEDATA, this);
    set(easy, CURLOPT_ERRORBUFFER, errorBuffer_.get());
    set(easy, CURLOPT_PRIVATE, this);

    if (api.multiAddHandle(m.handle, easy) != CURLM_OK) {
        api.easyCleanup(easy);
        fail("cannot start a web request");
        Log::error(error_ + " for " + url_);
        return;
    }
    easy_ = easy;
}

void WebRequest::fail(const std::string& error) {
    error_ = error;
    done_ = true;
    release();
}

WebRequest::~WebRequest() { release(); }

void WebRequest::release() {
    Multi& m = multi();
    m.live.erase(std::remove(m.live.begin(), m.live.end(), this), m.live.end());
    if (!easy_) return;
    curl().multiRemoveHandle(m.handle, static_cast<CURL*>(easy_));
    curl().easyCleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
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
    const auto info = curl().easyGetinfo;
    curl_off_t length = -1;
    if (info(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) contentLength_ = length;
    long code = 0;
    if (info(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) status_ = code;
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
        return errorBuffer_[0] ? std::string(errorBuffer_.get()) : std::string(curl().easyStrerror(code));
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
    if (m.live.empty()) return;
    // The load begins here rather than with the first request: a process that ends within the
    // frame it asked in would otherwise wait at exit for a dlopen under way.
    CurlLibrary& curlLibrary = library();
    curlLibrary.start();
    const CurlApi* api = readyApi();
    if (!api) {
        if (!curlLibrary.failed()) return; // still loading: the held requests wait, the frame does not
        if (!std::exchange(m.failureLogged, true)) Log::error(curlLibrary.error());
        for (WebRequest* request : std::vector<WebRequest*>(m.live)) request->fail(curlLibrary.error());
        return;
    }
    // Requests made while the library loaded.
    for (WebRequest* request : std::vector<WebRequest*>(m.live))
        if (!request->easy_) request->begin(*api);
    if (m.live.empty()) return;

    int stillRunning = 0;
    api->multiPerform(m.handle, &stillRunning);

    int queued = 0;
    while (CURLMsg* msg = api->multiInfoRead(m.handle, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest* request = nullptr;
        api->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
        // finish() removes the handle, which frees msg; read the result first.
        const int result = msg->data.result;
        if (request) request->finish(result);
    }
    for (WebRequest* request : m.live) request->refresh();
}

void WebRequest::useLibrary(CurlLibrary* library) {
    Multi& m = multi();
    m.library = library;
    m.failureLogged = false;
}

int WebRequest::runningCount() { return static_cast<int>(multi().live.size()); }

} // namespace engine
