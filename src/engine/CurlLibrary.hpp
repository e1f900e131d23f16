#pragma once
// libcurl, loaded at run time on a thread of its own: linked in, its thirty-odd libraries (TLS,
// Kerberos, LDAP, SSH, ...) were mapped and relocated before main() on every start, downloads or
// not. <curl/curl.h> gives the types and constants; the functions the web layer calls are
// resolved into one table. Nothing here ever waits for the load: api() is null until it is done.
// The thread only maps the library; curl's global initialisation runs on the thread that first
// finds it loaded (about a millisecond, once), since on the loading thread it raced the clean-up
// of libraries the process shares with curl (OpenSSL) when the process ended during a load. A
// process that ends while the library maps waits for the loader to finish it, a few milliseconds.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <curl/curl.h>

namespace engine {

// The libcurl functions WebRequest calls, resolved from the loaded library.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
};

class CurlLibrary {
public:
    // The setting naming the library file (or TAMBERLIT_CURLLIBRARY), and its default.
    static constexpr const char* FILE_SETTING = "curlLibrary";
    static constexpr const char* DEFAULT_FILE = "libcurl.so.4";

    // What a load came to: the whole table, or why there is none ("cannot load libcurl: ...").
    struct Loaded {
        CurlApi api;
        std::string error; // empty: every function of api is there
    };
    // Loads `file` (a name the loader searches for, or a path) and resolves the table. Blocks; the
    // loading thread runs it.
    static Loaded open(const std::string& file);
    using Opener = std::function<Loaded(const std::string& file)>;

    // The process's library, its file named by FILE_SETTING when first asked for. Never freed:
    // its loading thread may outlive every static.
    static CurlLibrary& shared();

    explicit CurlLibrary(std::string file, Opener opener = &CurlLibrary::open);

    // Begins the load on a thread of its own; later calls do nothing. Returns at once.
    void start();
    // The table once the load has succeeded and curl is initialised (the first call after the load
    // does that); nullptr before (or when it was not started) and after a failure. Never waits for
    // the load. One thread calls it: the one that makes the requests.
    const CurlApi* api();
    // True once the load has failed; error() then says why.
    bool failed() const;
    const std::string& error() const;
    // Waits at most `bound` for a started load to end; true when none is under way any more.
    bool waitForLoad(std::chrono::milliseconds bound) const;

private:
    enum State : int { IDLE, LOADING, LOADED, READY, FAILED }; // LOADED: mapped, not initialised
    // What the loading thread fills in; it holds its own reference, so the object may go first.
    struct Load {
        std::atomic<int> state{IDLE}; // a State; LOADED or FAILED published after `loaded`
        Loaded loaded;
        std::mutex mutex; // with `ended`, for waitForLoad
        std::condition_variable ended;
    };

    std::string file_;
    Opener opener_;
    std::shared_ptr<Load> load_ = std::make_shared<Load>();
};

} // namespace engine
