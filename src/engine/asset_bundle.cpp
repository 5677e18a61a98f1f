/*
 * Turns bundle bytes into archives and archive entries into shared objects, either in one blocking
 * call or split between a worker and the main thread. In the split form the worker job only reads
 * and decodes, then hands back an Opened or Decoded value. A routine polls for that value once a
 * frame, and the main thread links textures, records objects and calls completed. Both forms share
 * OpenFile, OpenBytes and Make for bundles, and Check, Cached, ReadAndDecode and Remember for
 * objects. The list of bundles and each bundle's m_made hold weak pointers, so neither keeps
 * anything alive.
 */
#include "engine/asset_bundle.h"

#include <atomic>
#include <chrono>
#include <future>

#include "engine/bundle_archive.h"
#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"
#include "engine/main_thread.h"
#include "engine/worker_pool.h"

namespace engine {
namespace {

// Worker progress of a load, shared with the worker so it may outlive the load object.
using SharedProgress = std::shared_ptr<std::atomic<float>>;

// A null archive means failure, with the reason in error. RunOnWorker relies on the default
// constructor and the error member to report an exception.
struct Opened {
    std::shared_ptr<BundleArchive> archive;
    std::string error;
};

// A null object means failure. An object fresh from the worker has no texture attached yet and is
// not in m_made.
struct Decoded {
    std::shared_ptr<AssetObject> object;
    std::string error;
};

// Bundles in load order. No lock guards the list, so it belongs to the main thread.
std::vector<std::weak_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::weak_ptr<AssetBundle>> bundles;
    return bundles;
}

// A zero wait polls without blocking the frame. The future must still be valid: get() empties it,
// so callers test isDone() first.
template <class R>
bool Ready(const std::future<R>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Runs `job` on the shared worker pool; exceptions become errors so none escapes a frame.
template <class R, class F>
std::future<R> RunOnWorker(F job) {
    auto guarded = [job = std::move(job)]() -> R {
        try {
            return job();
        } catch (const std::exception& e) {
            R r;
            r.error = e.what();
            return r;
        }
    };
    // A promise cannot be copied, so it is shared between the queued task and the fallback below.
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> result = promise->get_future();
    // The task copies both captures, which leaves them intact for the fallback when Queue refuses
    // it.
    const bool queued =
        WorkerPool::Shared().Queue([promise, guarded]() mutable { promise->set_value(guarded()); });
    // The pool is gone (process exit): do the work now; the result still arrives in a later frame.
    if (!queued) promise->set_value(guarded());
    return result;
}

Opened OpenBytes(std::string bytes, const std::string& source) {
    Opened r;
    r.archive = BundleArchive::Open(std::move(bytes), source, r.error);
    return r;
}

// Progress is null for the blocking call. Reading the file counts as half the work, and the step
// to 1 comes from m_done.
Opened OpenFile(const std::string& path, const SharedProgress& progress) {
    Opened r;
    std::string bytes;
    if (!FileLayer::ReadAll(path, bytes, &r.error)) return r;
    if (progress) progress->store(0.5f);
    return OpenBytes(std::move(bytes), path);
}

// Runs on a worker or the main thread. Progress stops at 0.8 because the last fifth is kept for a
// sprite's texture. Only decode errors get the source prefix here, since Read already names it in
// its own.
Decoded ReadAndDecode(BundleArchive& archive, const BundleEntry& entry, const SharedProgress& progress) {
    Decoded r;
    std::string bytes;
    if (!archive.Read(entry.name, bytes, r.error)) return r;
    if (progress) progress->store(0.4f);
    r.object = DecodeAsset(entry.name, entry.type, std::move(bytes), r.error);
    if (!r.object) r.error = archive.source() + ": " + r.error;
    if (progress) progress->store(0.8f);
    return r;
}

}  // namespace

// -------------------------------------------------------------------------------------------- bundle load

struct BundleLoad::Work {
    SharedProgress progress = std::make_shared<std::atomic<float>>(0.f);
    std::future<Opened> result;
};

// Defined here, as is the destructor, because unique_ptr needs the complete Work type to delete
// it.
BundleLoad::BundleLoad() = default;
BundleLoad::~BundleLoad() = default;

float BundleLoad::progress() const {
    return m_done ? 1.f : m_work ? m_work->progress->load() : 0.f;
}

// Carries a load through its stages: Start queues the job, Drive polls it, Complete collects the
// result and Finish publishes it.
struct BundleLoadAccess {
    // The result and m_done are set before the callback runs, so completed can call bundle()
    // without starting another completion.
    static void Finish(BundleLoad& op, std::shared_ptr<AssetBundle> bundle, std::string error) {
        op.m_bundle = std::move(bundle);
        op.m_error = std::move(error);
        op.m_done = true;
        if (!op.m_error.empty()) EngineLog::Error(op.m_error);
        if (op.completed) op.completed(op);
    }
    // Takes the worker's result (waiting for it) and makes the bundle. Main thread.
    static void Complete(BundleLoad& op) {
        // get() blocks while the worker runs and empties the future, so this may happen once per
        // load; m_done guards it.
        Opened r = op.m_work->result.get();
        Finish(op, r.archive ? AssetBundle::Make(std::move(r.archive)) : nullptr, std::move(r.error));
    }
    static bool WorkReady(const BundleLoad& op) { return Ready(op.m_work->result); }
    static std::shared_ptr<BundleLoad> Start(std::function<Opened(const SharedProgress&)> job) {
        auto op = std::make_shared<BundleLoad>();
        // Without an engine the load is returned already done, before the caller can set
        // completed, so the caller has to look at isDone() or error().
        if (!Engine::Current()) {
            Finish(*op, nullptr, "no engine to complete an asynchronous bundle load");
            return op;
        }
        op->m_work = std::make_unique<BundleLoad::Work>();
        op->m_work->result =
            RunOnWorker<Opened>([job = std::move(job), p = op->m_work->progress] { return job(p); });
        // Drive holds its own reference to the load, so completion does not depend on the caller
        // keeping the handle.
        Engine::Current()->StartRoutine(nullptr, Drive(op));
        return op;
    }
    static Routine Drive(std::shared_ptr<BundleLoad> op) {
        // Waiting one frame even when the worker is already finished gives the caller time to set
        // completed.
        co_await NextFrame{};
        while (!op->isDone() && !WorkReady(*op)) co_await NextFrame{};
        // bundle() may have completed the load during the wait; a second Complete would use an
        // emptied future.
        if (!op->isDone()) Complete(*op);
    }
};

std::shared_ptr<AssetBundle> BundleLoad::bundle() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (!m_done && m_work) BundleLoadAccess::Complete(*this);
    return m_bundle;
}

// -------------------------------------------------------------------------------------------- asset load

struct AssetLoad::Work {
    SharedProgress progress = std::make_shared<std::atomic<float>>(0.f);
    std::future<Decoded> result;
};

AssetLoad::AssetLoad() = default;
AssetLoad::~AssetLoad() = default;

// A cached object or a failed check has no m_work, so progress reads 0 until the load ends and
// then 1.
float AssetLoad::progress() const {
    return m_done ? 1.f : m_work ? m_work->progress->load() : 0.f;
}

struct AssetLoadAccess {
    // As for bundles, the state is final before completed runs.
    static void Finish(AssetLoad& op, std::shared_ptr<AssetObject> object, std::string error) {
        op.m_asset = std::move(object);
        op.m_error = std::move(error);
        op.m_done = true;
        if (!op.m_error.empty()) EngineLog::Error(op.m_error);
        if (op.completed) op.completed(op);
    }

    // Waits for the worker, then, for a sprite, for its texture; the object joins the bundle's made list.
    static Routine Drive(std::shared_ptr<AssetLoad> op, std::shared_ptr<AssetObject> ready,
                         std::string error) {
        co_await NextFrame{};
        // asset() can finish the load between frames. This test follows each wait, because
        // finishing again would call completed twice.
        if (op->isDone()) co_return;
        // No work was queued: either the object was cached or Check failed, and the arguments
        // already hold the outcome.
        if (!op->m_work) {
            Finish(*op, std::move(ready), std::move(error));
            co_return;
        }
        while (!Ready(op->m_work->result)) {
            co_await NextFrame{};
            if (op->isDone()) co_return;
        }
        Decoded d = op->m_work->result.get();
        AssetBundle& bundle = *op->m_bundle;
        // The worker's own archive reference lets decoding succeed after Unload. Such an object is
        // refused, because the bundle has cleared its records and a past Unload(true) could not
        // have reached it.
        if (d.object && !bundle.isLoaded()) d = UnloadedWhileLoading(bundle, op->m_name);
        if (auto* user = NeedingTexture(d.object.get())) {
            auto holder = bundle.FindHolder(user->textureName());
            if (!holder) {
                Finish(*op, nullptr, NoTexture(bundle, *d.object, *user));
                co_return;
            }
            // The texture may live in another bundle, so it goes through that bundle's own cache,
            // worker job and records.
            auto textureLoad = holder->LoadAssetAsync(user->textureName(), AssetType::Texture);
            while (!textureLoad->isDone()) {
                // Maps the texture's progress onto the last fifth: a texture at 0.4 gives 0.8 +
                // 0.2 * 0.4 = 0.88.
                op->m_work->progress->store(0.8f + 0.2f * textureLoad->progress());
                co_await NextFrame{};
                if (op->isDone()) co_return;
            }
            if (!user->Attach(std::static_pointer_cast<Texture>(textureLoad->asset()), d.error)) {
                // This destroys the object that user points into, so user must not be touched
                // afterwards.
                d.object = nullptr;
                d.error = bundle.name() + ": " + d.error;
            }
        }
        // Checked again because the bundle may have been unloaded during the frames spent waiting
        // for the texture.
        if (d.object && !bundle.isLoaded()) d = UnloadedWhileLoading(bundle, op->m_name);
        // Remember may return an object that another load of the same name recorded first; this
        // copy is then dropped.
        Finish(*op, d.object ? bundle.Remember(std::move(d.object)) : nullptr, std::move(d.error));
    }

    static std::shared_ptr<AssetLoad> Start(std::shared_ptr<AssetBundle> bundle, const std::string& name,
                                            AssetType type) {
        auto op = std::make_shared<AssetLoad>();
        op->m_bundle = std::move(bundle);
        op->m_name = name;
        op->m_type = type;
        if (!Engine::Current()) {
            Finish(*op, nullptr, "no engine to complete an asynchronous load of " + name);
            return op;
        }
        std::string error;
        // The check and the cache lookup run before queueing, so a bad name or a live object costs
        // no worker job.
        const BundleEntry* entry = op->m_bundle->Check(name, type, error);
        auto cached = entry ? op->m_bundle->Cached(name) : nullptr;
        if (entry && !cached) {
            op->m_work = std::make_unique<AssetLoad::Work>();
            // The job shares ownership of the archive and copies the entry, so it touches neither
            // the load nor the bundle, and Unload can drop the bundle's reference while it reads.
            op->m_work->result = RunOnWorker<Decoded>(
                [archive = op->m_bundle->m_archive, entry = *entry, p = op->m_work->progress] {
                    return ReadAndDecode(*archive, entry, p);
                });
        }
        Engine::Current()->StartRoutine(nullptr, Drive(op, std::move(cached), std::move(error)));
        return op;
    }

    // Loads through the blocking path instead of waiting, so the entry may be decoded twice. The
    // worker's result is discarded, and Drive stops at its next isDone() test.
    static void CompleteNow(AssetLoad& op) {
        std::string error;
        auto object = op.m_bundle->Load(op.m_name, op.m_type, error);
        Finish(op, std::move(object), std::move(error));
    }

    static Decoded UnloadedWhileLoading(const AssetBundle& bundle, const std::string& name) {
        return {nullptr, bundle.name() + ": unloaded while " + name + " was loading"};
    }

    // Gives null for a null object, for a type that uses no texture and for an empty texture name,
    // so callers can pass a failed decode.
    static TextureUser* NeedingTexture(AssetObject* object) {
        auto* user = dynamic_cast<TextureUser*>(object);
        return user && !user->textureName().empty() ? user : nullptr;
    }

    static std::string NoTexture(const AssetBundle& bundle, const AssetObject& object,
                                 const TextureUser& user) {
        return bundle.name() + ": " + AssetTypeName(object.type()) + " " + object.name() + " needs texture " +
               user.textureName() + ", which no loaded bundle holds";
    }
};

std::shared_ptr<AssetObject> AssetLoad::asset() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (!m_done) AssetLoadAccess::CompleteNow(*this);
    return m_asset;
}

// ---------------------------------------------------------------------------------------------- bundles

AssetBundle::AssetBundle(std::shared_ptr<BundleArchive> archive)
    : m_name(archive->source()), m_archive(std::move(archive)) {}

AssetBundle::~AssetBundle() = default;

// The constructor is private, which rules out make_shared. Dropping expired entries on each
// addition keeps the list from growing as bundles come and go.
std::shared_ptr<AssetBundle> AssetBundle::Make(std::shared_ptr<BundleArchive> archive) {
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(archive)));
    auto& loaded = Loaded();
    std::erase_if(loaded, [](const auto& w) { return w.expired(); });
    loaded.push_back(bundle);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Opened r = OpenFile(path, nullptr);
    if (!r.archive) {
        EngineLog::Error(r.error);
        if (error) *error = r.error;
        return nullptr;
    }
    return Make(std::move(r.archive));
}

std::shared_ptr<BundleLoad> AssetBundle::LoadFromFileAsync(const std::string& path) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    return BundleLoadAccess::Start([path](const SharedProgress& p) { return OpenFile(path, p); });
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, const std::string& source,
                                                         std::string* error) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    Opened r = OpenBytes(std::move(bytes), source);
    if (!r.archive) {
        EngineLog::Error(r.error);
        if (error) *error = r.error;
        return nullptr;
    }
    return Make(std::move(r.archive));
}

std::shared_ptr<BundleLoad> AssetBundle::LoadFromMemoryAsync(std::string bytes, std::string source) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    // Sharing the bytes means that copying the job does not copy the bundle. The job moves them
    // out, so it can run only once.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    return BundleLoadAccess::Start([shared, source = std::move(source)](const SharedProgress&) {
        return OpenBytes(std::move(*shared), source);
    });
}

// Returns strong references, so the bundles stay alive while a caller walks the result, even if
// the list changes.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (const auto& w : Loaded())
        if (auto b = w.lock(); b && b->isLoaded()) out.push_back(std::move(b));
    return out;
}

// The reference points into the archive, so do not keep it across Unload.
const std::vector<BundleEntry>& AssetBundle::entries() const {
    static const std::vector<BundleEntry> kNone;
    return m_archive ? m_archive->entries() : kNone;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& e : entries()) names.push_back(e.name);
    return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> names;
    for (const auto& e : entries())
        if (e.type == AssetType::Scene) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(const std::string& name) const {
    return m_archive && m_archive->Find(name);
}

// Tests loaded, then present, then type, and reports the first failure. The returned record
// belongs to the archive and lives as long as it does.
const BundleEntry* AssetBundle::Check(const std::string& name, AssetType type, std::string& error) const {
    if (!m_archive) {
        error = m_name + ": the bundle was unloaded; cannot load " + name;
        return nullptr;
    }
    const BundleEntry* entry = m_archive->Find(name);
    if (!entry) {
        error = m_name + ": no object " + name;
        return nullptr;
    }
    if (entry->type != type) {
        error =
            m_name + ": " + name + " is a " + AssetTypeName(entry->type) + ", not a " + AssetTypeName(type);
        return nullptr;
    }
    return entry;
}

// The objects died with their last holder; this erases their leftover records. With three records
// and one object still held, it returns 2.
size_t AssetBundle::UnloadUnusedAssets() {
    size_t released = 0;
    for (auto& bundle : GetAllLoadedAssetBundles())
        released += std::erase_if(bundle->m_made, [](const auto& made) { return made.second.expired(); });
    std::erase_if(Loaded(), [](const auto& w) { return w.expired(); });
    return released;
}

// An object that is alive but unloaded does not count, so the next load makes a fresh one.
std::shared_ptr<AssetObject> AssetBundle::Cached(const std::string& name) const {
    const auto it = m_made.find(name);
    if (it == m_made.end()) return nullptr;
    auto object = it->second.lock();
    return object && object->isLoaded() ? object : nullptr;
}

std::shared_ptr<AssetObject> AssetBundle::Remember(std::shared_ptr<AssetObject> object) {
    if (auto earlier = Cached(object->name())) return earlier;
    // Assignment, unlike emplace, replaces a stale record left under this name by an expired or
    // unloaded object.
    m_made[object->name()] = object;
    return object;
}

// Among the other bundles the earliest loaded wins. Only the name is matched here; the type is
// checked when the texture is loaded.
std::shared_ptr<AssetBundle> AssetBundle::FindHolder(const std::string& name) {
    if (Contains(name)) return shared_from_this();
    for (auto& b : GetAllLoadedAssetBundles())
        if (b->Contains(name)) return b;
    return nullptr;
}

// The blocking counterpart of AssetLoadAccess::Drive. It does not log: LoadAsset or Finish does,
// so a failure is logged once per request.
std::shared_ptr<AssetObject> AssetBundle::Load(const std::string& name, AssetType type, std::string& error) {
    const BundleEntry* entry = Check(name, type, error);
    if (!entry) return nullptr;
    if (auto cached = Cached(name)) return cached;
    Decoded d = ReadAndDecode(*m_archive, *entry, nullptr);
    if (!d.object) {
        error = std::move(d.error);
        return nullptr;
    }
    // The texture is attached before Remember, so no caller can get a recorded object that still
    // lacks it.
    if (auto* user = AssetLoadAccess::NeedingTexture(d.object.get())) {
        auto holder = FindHolder(user->textureName());
        if (!holder) {
            error = AssetLoadAccess::NoTexture(*this, *d.object, *user);
            return nullptr;
        }
        auto texture = holder->Load(user->textureName(), AssetType::Texture, error);
        if (!texture) return nullptr;
        if (!user->Attach(std::static_pointer_cast<Texture>(texture), error)) {
            error = m_name + ": " + error;
            return nullptr;
        }
    }
    return Remember(std::move(d.object));
}

std::shared_ptr<AssetObject> AssetBundle::LoadAsset(const std::string& name, AssetType type,
                                                    std::string* error) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    std::string e;
    auto object = Load(name, type, e);
    if (!object) {
        EngineLog::Error(e);
        if (error) *error = e;
    }
    return object;
}

// The load keeps the bundle alive through shared_from_this(), which works because Make puts each
// bundle in a shared_ptr.
std::shared_ptr<AssetLoad> AssetBundle::LoadAssetAsync(const std::string& name, AssetType type) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    return AssetLoadAccess::Start(shared_from_this(), name, type);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (!m_archive) return;
    // Must come before m_made is cleared, since those records are the only way from the bundle to
    // its objects.
    if (unloadAllLoadedObjects)
        for (auto& [name, made] : m_made)
            if (auto object = made.lock()) object->Unload();
    m_made.clear();
    // Drops this bundle's reference only; a worker still reading keeps the archive open until its
    // job is released.
    m_archive.reset();
    std::erase_if(Loaded(), [this](const auto& w) {
        auto b = w.lock();
        return !b || b.get() == this;
    });
    ClearHandles();
}

}  // namespace engine
