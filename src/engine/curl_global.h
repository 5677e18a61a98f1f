#pragma once
// libcurl's process-wide initialisation. Every user of libcurl calls EnsureCurlGlobal() before making its
// first handle; the first call initialises, later calls return at once. Any thread.
namespace engine {

void EnsureCurlGlobal();

}  // namespace engine
