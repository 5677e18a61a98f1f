/*
 * Drives the asset system once per frame and keeps the clock for its time slice. Update stamps
 * time before any work, because busy measures from that stamp, then advances the subsystems and
 * runs the callbacks registered by id.
 */
#include "assets/updater.h"

#include <algorithm>
#include <chrono>

#include "assets/download.h"
#include "assets/loadable.h"
#include "assets/operation.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace Strata {
namespace {

const std::chrono::steady_clock::time_point kStartUp = std::chrono::steady_clock::now();

}  // namespace

double Updater::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStartUp).count();
}

bool Updater::busy() {
    return Now() - time >= maxUpdateTimeSlice;
}

int Updater::AddUpdateCallback(std::function<void()> callback) {
    s_callbacks.push_back({s_nextCallbackId, std::move(callback)});
    return s_nextCallbackId++;
}

void Updater::RemoveUpdateCallback(int id) {
    std::erase_if(s_callbacks, [id](const Callback& c) { return c.id == id; });
}

Updater* Updater::EnsureCreated(engine::Engine& engine) {
    for (const auto& root : engine.roots())
        if (auto* updater = root->GetComponentInChildren<Updater>()) return updater;
    engine::Node* node = engine.CreateNode("Updater");
    engine.DontDestroyOnLoad(node);
    return node->AddComponent<Updater>();
}

void Updater::Update() {
    time = Now();
    Download::UpdateDownloads();
    Loadable::UpdateLoadables();
    Operation::UpdateOperations();
    // A callback may add or remove callbacks: run those present at the start and not removed since.
    std::vector<int> ids;
    for (const auto& c : s_callbacks) ids.push_back(c.id);
    // With callbacks 1, 2 and 3, if 1 removes 2 and adds 4, this pass runs 1 and 3, and 4 waits
    // for the next. Ids count upwards, so a removed one does not match a newer callback.
    for (const int id : ids) {
        const auto it = std::find_if(s_callbacks.begin(), s_callbacks.end(),
                                     [id](const Callback& c) { return c.id == id; });
        if (it == s_callbacks.end()) continue;
        // A copy, because the callback may remove itself or make the vector reallocate, which
        // would destroy the function while it runs.
        const auto callback = it->callback;
        callback();
    }
}

void Updater::OnDestroy() {
    Download::ClearAllDownloads();
}

}  // namespace Strata
