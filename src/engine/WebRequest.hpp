#pragma once
// One HTTP(S) GET whose body is held in memory or streamed into a file, run by libcurl's multi
// interface on the main thread. libcurl is loaded at run time on a thread of its own (CurlLibrary),
// begun by the first pollAll() that finds a request: a request made before it is there is held,
// and the first pollAll() after it is there starts it; when it cannot be loaded, every request
// ends with "cannot load libcurl: ...". Nothing moves between frames: transfers
// advance only inside WebRequest::pollAll(), which the scene's WebRequestPump calls once per frame right after input is
// polled, so every update in a frame sees the same progress and a request never completes in the middle of a frame.
//
// Certificates are verified (https). A connect timeout ("downloadConnectTimeoutSeconds", default
// 15 s) and a low-speed limit (below 1 byte/s for "downloadLowSpeedTimeSeconds", default 30 s) end
// a request to a dead or silent server with an error instead of letting it hang forever.
//
// A body may be at most "downloadMaxBytes" long (Settings::DOWNLOAD_MAX_BYTES): a longer Content-Length ends the
// request before the body comes, and a body without one is stopped once it passes the limit. A body shorter than its
// Content-Length is an error too.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Files.hpp" // Bytes, FileWriter

namespace engine {

struct CurlApi;
class CurlLibrary;

class WebRequest {
public:
    // Starts a GET of `url`. The transfer begins at the next pollAll(); an address that is not
    // http or https, or holds a space or control character, ends the request at once with an error.
    [[nodiscard]] static std::unique_ptr<WebRequest> get(const std::string& url);
    // As get(), with the body streamed into the file at `path` instead of memory; the file is
    // created (or emptied) when the body begins. Once done without error it holds the whole body,
    // flushed and closed; after an error, or when the request is destroyed before it is done, the
    // file it made is removed.
    [[nodiscard]] static std::unique_ptr<WebRequest> getToFile(const std::string& url, const std::string& path);

    // Destroying a running request aborts its transfer.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Advances every running request and completes those that have finished. Main thread, once
    // per frame (WebRequestPump); tests call it in their own polling loops. Never waits for libcurl
    // to load.
    static void pollAll();
    // The library the requests run on; nullptr (the default) is the process's, CurlLibrary::shared().
    // For tests, while no request is alive; `library` must outlive the requests.
    static void useLibrary(CurlLibrary* library);
    // Requests not done yet: transferring, or held while libcurl loads.
    static int runningCount();

    bool isDone() const { return done_; }
    // Bytes received over Content-Length while running (0 when the length is unknown); 1 when done.
    float progress() const { return done_ ? 1.0f : progress_; }
    // Empty on success. "HTTP 404" for a status of 400 or more; curl's text for transport failures
    // (refused connection, connection closed early, too slow, certificate, ...); what was wrong
    // with a body that was too long, shorter than announced or could not be written.
    const std::string& error() const { return error_; }
    // The body received so far (the whole body once done without error); empty for getToFile().
    const Bytes& data() const { return body_; }
    // HTTP status of the final response, 0 before headers arrive or when none came.
    long status() const { return status_; }
    std::uint64_t bytesReceived() const { return received_; }
    // Content-Length of the response, -1 when unknown.
    std::int64_t contentLength() const { return contentLength_; }
    const std::string& url() const { return url_; }

private:
    WebRequest(std::string url, std::string filePath);
    void begin(const CurlApi& api);      // makes the curl handle and attaches it
    void fail(const std::string& error); // completes the request with `error`
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    void refresh();                            // reads progress out of curl while running
    void finish(int curlCode);                 // completes the request; curlCode is a CURLcode
    std::string bodyError(int curlCode) const; // what was wrong with the body, if anything
    bool openFile();                           // the body's file, opened on first use
    void release();                            // detaches and frees the curl handle

    std::string url_;
    void* easy_ = nullptr; // CURL*; null while held
    std::unique_ptr<char[]> errorBuffer_;
    Bytes body_;           // when kept in memory
    std::string filePath_; // where the body is streamed; empty: kept in memory
    std::unique_ptr<FileWriter> file_;
    std::string error_;
    std::uint64_t received_ = 0; // bytes of body
    std::uint64_t maxBytes_ = 0; // bytes of body allowed
    long connectTimeout_ = 0;    // seconds
    long lowSpeedTime_ = 0;      // seconds below 1 byte/s before giving up
    bool tooLong_ = false;       // stopped for passing maxBytes_
    bool writeFailed_ = false;
    std::int64_t contentLength_ = -1; // bytes
    long status_ = 0;
    float progress_ = 0.0f; // 0..1
    bool done_ = false;
};

} // namespace engine
