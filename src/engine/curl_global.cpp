#include "engine/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace engine {

// Never cleaned up: worker threads may still hold handles while static destructors run.
void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace engine
