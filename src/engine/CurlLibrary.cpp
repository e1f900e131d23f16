/*
 * Loads libcurl at run time on a background thread and hands out its functions once they are
 * ready. The state goes from IDLE to LOADING on start(), to LOADED when open() has found every
 * symbol, and to READY when api() has run curl_global_init; a failure on the way ends in FAILED.
 * Callers start the load, then ask api() until it gives a table or failed() is true.
 */
#include "engine/CurlLibrary.hpp"

#include <system_error>
#include <thread>

#include "engine/Settings.hpp"
#include "engine/platform/Posix.hpp"

namespace engine {

namespace {

constexpr const char* CANNOT_LOAD = "cannot load libcurl: ";

// Resolves `name` into `slot`; `missing` names the first symbol the library lacks.
template <typename F>
void resolve(void* library, const char* name, F& slot, std::string& missing) {
    slot = reinterpret_cast<F>(posix::librarySymbol(library, name));
    // Later misses leave the first name in place, so the error names one symbol.
    if (!slot && missing.empty()) missing = name;
}

} // namespace

CurlLibrary::Loaded CurlLibrary::open(const std::string& file) {
    Loaded result;
    std::string why;
    // The handle is not kept and the library is not closed here, so the function pointers stay
    // valid.
    void* library = posix::loadLibrary(file, why);
    if (!library) {
        result.error = CANNOT_LOAD + why;
        return result;
    }
    CurlApi& api = result.api;
    std::string missing;
    resolve(library, "curl_global_init", api.globalInit, missing);
    resolve(library, "curl_easy_init", api.easyInit, missing);
    resolve(library, "curl_easy_cleanup", api.easyCleanup, missing);
    resolve(library, "curl_easy_setopt", api.easySetopt, missing);
    resolve(library, "curl_easy_getinfo", api.easyGetinfo, missing);
    resolve(library, "curl_easy_strerror", api.easyStrerror, missing);
    resolve(library, "curl_multi_init", api.multiInit, missing);
    resolve(library, "curl_multi_add_handle", api.multiAddHandle, missing);
    resolve(library, "curl_multi_remove_handle", api.multiRemoveHandle, missing);
    resolve(library, "curl_multi_perform", api.multiPerform, missing);
    resolve(library, "curl_multi_info_read", api.multiInfoRead, missing);
    if (!missing.empty()) result.error = CANNOT_LOAD + file + " has no " + missing;
    return result;
}

CurlLibrary& CurlLibrary::shared() {
    // Never deleted, so it can still be used while other statics are being destroyed. The setting
    // is read only on the first call.
    static CurlLibrary* library =
        new CurlLibrary(Settings::instance().getString(FILE_SETTING, DEFAULT_FILE), &CurlLibrary::open);
    return *library;
}

CurlLibrary::CurlLibrary(std::string file, Opener opener) : file_(std::move(file)), opener_(std::move(opener)) {}

void CurlLibrary::start() {
    int expected = IDLE;
    // Only the call that moves IDLE to LOADING goes on; repeated calls do nothing, and a failed
    // load is not tried again.
    if (!load_->state.compare_exchange_strong(expected, LOADING)) return;
    try {
        // The thread is detached, so it captures copies and not this.
        std::thread([load = load_, opener = opener_, file = file_] {
            Loaded loaded = opener(file);
            std::lock_guard<std::mutex> lock(load->mutex);
            load->loaded = std::move(loaded);
            // Stored after the result is in place: whoever sees LOADED through an acquire load
            // also sees the whole table. Holding the mutex keeps a waiter from missing the
            // notification between its test and its sleep.
            load->state.store(load->loaded.error.empty() ? LOADED : FAILED, std::memory_order_release);
            load->ended.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        load_->loaded.error = CANNOT_LOAD + std::string("no thread to load it on: ") + e.what();
        load_->state.store(FAILED, std::memory_order_release);
    }
}

bool CurlLibrary::waitForLoad(std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lock(load_->mutex);
    // Gives true for every state but LOADING, so also before start() and after a failure; false
    // means the bound ran out.
    return load_->ended.wait_for(lock, bound, [this] { return load_->state.load() != LOADING; });
}

const CurlApi* CurlLibrary::api() {
    // The step from LOADED to READY is not an atomic exchange, so api() must be called from one
    // thread at a time, or global init could run twice.
    if (load_->state.load(std::memory_order_acquire) == LOADED) {
        // Once per process, before any handle: curl's global state (TLS back-ends, resolver).
        const CurlApi& loaded = load_->loaded.api;
        if (const CURLcode code = loaded.globalInit(CURL_GLOBAL_DEFAULT); code == CURLE_OK) {
            load_->state.store(READY, std::memory_order_release);
        } else {
            load_->loaded.error = CANNOT_LOAD + std::string("curl_global_init failed: ") + loaded.easyStrerror(code);
            load_->state.store(FAILED, std::memory_order_release);
        }
    }
    return load_->state.load(std::memory_order_acquire) == READY ? &load_->loaded.api : nullptr;
}

bool CurlLibrary::failed() const { return load_->state.load(std::memory_order_acquire) == FAILED; }

const std::string& CurlLibrary::error() const {
    static const std::string none;
    // The text is read only once FAILED is seen, so it is never read while the loading thread may
    // be writing it.
    return failed() ? load_->loaded.error : none;
}

} // namespace engine
