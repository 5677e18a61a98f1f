/*
 * Queues named events under a lock and runs their handlers later without it. Registering binds a
 * method found by name; firing copies the handlers of that moment into `fired`; processing moves
 * them to `doing` and calls them in order. Both halves share the same helpers, but only the out
 * half obeys the pause flag.
 */
#include "net/event.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "net/dbg.h"

namespace Zivu {
namespace {

// Each half is created on first use; its name serves only to label handler errors in the log.
Event::Half& Out() {
    static Event::Half half("processOutEvents");
    return half;
}
Event::Half& In() {
    static Event::Half half("processInEvents");
    return half;
}
// Atomic because it is read and written without either half's lock.
std::atomic<bool> g_isPauseOut{false};

// Takes the half's lock itself, so the caller must not hold it: the mutex is not recursive.
void Deregister(Event::Half& h, const std::string& eventname, EventTarget* obj, const std::string& funcname) {
    std::lock_guard lock(h.lock);
    auto it = h.events.find(eventname);
    if (it == h.events.end()) return;
    std::erase_if(it->second,
                  [&](const Event::Handler& x) { return x.target == obj && x.funcname == funcname; });
}

// Removing the same target and method first keeps a repeated registration from being called twice
// per event, and moves it to the end of the order. When the method is not found, the earlier
// registration is already gone.
bool Register(Event::Half& h, const std::string& eventname, EventTarget* obj, const std::string& funcname) {
    Deregister(h, eventname, obj, funcname);
    EventTarget::Method method = obj ? obj->FindMethod(funcname) : EventTarget::Method{};
    if (!method) {
        Dbg::Warning("Event::register: " + (obj ? obj->TargetName() : std::string("null")) +
                     " not found method[" + funcname + "]");
        return false;
    }
    std::lock_guard lock(h.lock);
    h.events[eventname].push_back({obj, funcname, std::move(method)});
    return true;
}

void Fire(Event::Half& h, const std::string& eventname, EventArgs args) {
    // All handlers of one firing share a single constant copy of the arguments.
    auto shared = std::make_shared<const EventArgs>(std::move(args));
    std::lock_guard lock(h.lock);
    auto it = h.events.find(eventname);
    if (it == h.events.end()) return;
    for (const auto& handler : it->second) h.fired.push_back({handler, shared});
}

// The lock is held only while entries move over, so handlers may fire or register without a
// deadlock. What a handler fires into the same half waits in `fired` until the next call.
void Process(Event::Half& h, bool honourPause) {
    {
        std::lock_guard lock(h.lock);
        for (auto& f : h.fired) h.doing.push_back(std::move(f));
        h.fired.clear();
    }
    while (!h.doing.empty()) {
        // Checked before each entry, so a handler can pause the rest. With A, B, C queued and A
        // pausing, B and C stay in `doing` and run after resume, ahead of anything fired later.
        if (honourPause && g_isPauseOut.load()) return;
        Event::Fired entry = h.doing.front();  // a handler may clear the list under our feet
        try {
            entry.handler.method(*entry.args);
        } catch (const std::exception& e) {
            // A handler that throws a standard exception is logged and its entry still removed, so
            // the following ones run.
            Dbg::Error(std::string("Event::") + h.name + ": event=" + entry.handler.funcname + " " +
                       e.what());
        }
        // The list is empty here if the handler called clear or clearFiredEvents.
        if (!h.doing.empty()) h.doing.pop_front();
    }
}

void ClearQueued(Event::Half& h) {
    std::lock_guard lock(h.lock);
    h.fired.clear();
    h.doing.clear();
}

}  // namespace

bool Event::registerOut(const std::string& e, EventTarget* obj, const std::string& f) {
    return Register(Out(), e, obj, f);
}
bool Event::registerIn(const std::string& e, EventTarget* obj, const std::string& f) {
    return Register(In(), e, obj, f);
}
void Event::deregisterOut(const std::string& e, EventTarget* obj, const std::string& f) {
    Deregister(Out(), e, obj, f);
}
void Event::deregisterIn(const std::string& e, EventTarget* obj, const std::string& f) {
    Deregister(In(), e, obj, f);
}

void Event::deregisterOut(EventTarget* obj) {
    std::lock_guard lock(Out().lock);
    for (auto& [name, handlers] : Out().events)
        std::erase_if(handlers, [obj](const Handler& h) { return h.target == obj; });
}
void Event::deregisterIn(EventTarget* obj) {
    std::lock_guard lock(In().lock);
    for (auto& [name, handlers] : In().events)
        std::erase_if(handlers, [obj](const Handler& h) { return h.target == obj; });
}

bool Event::hasRegisterOut(const std::string& e) {
    std::lock_guard lock(Out().lock);
    return Out().events.contains(e);
}
bool Event::hasRegisterIn(const std::string& e) {
    std::lock_guard lock(In().lock);
    return In().events.contains(e);
}

void Event::fireOut(const std::string& e, EventArgs args) {
    Fire(Out(), e, std::move(args));
}
void Event::fireIn(const std::string& e, EventArgs args) {
    Fire(In(), e, std::move(args));
}
// The in half gets a copy because the arguments are moved into the out half afterwards.
void Event::fireAll(const std::string& e, EventArgs args) {
    fireIn(e, args);
    fireOut(e, std::move(args));
}

void Event::processOutEvents() {
    Process(Out(), true);
}
void Event::processInEvents() {
    Process(In(), false);
}

void Event::pause() {
    g_isPauseOut = true;
}
void Event::resume() {
    g_isPauseOut = false;
}
bool Event::isPause() {
    return g_isPauseOut;
}

// Drops waiting entries but keeps the registrations and the pause flag, unlike clear.
void Event::clearFiredEvents() {
    ClearQueued(Out());
    ClearQueued(In());
}

void Event::clear() {
    for (Half* h : {&Out(), &In()}) {
        // One half is locked at a time, so the two mutexes are never held together here.
        std::lock_guard lock(h->lock);
        h->events.clear();
        h->fired.clear();
        h->doing.clear();
    }
    g_isPauseOut = false;
}

}  // namespace Zivu
