#pragma once
// The named-event queue between threads and the main thread, in two symmetric halves: "out" (network to
// scripts) and "in" (start-up to network). Any thread fires; the main thread drains each half once per
// frame. A fired event becomes one entry per handler registered at that moment; with none it is dropped.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Zivu {

using EventArgs = std::vector<nlohmann::ordered_json>;  // ordered: payload members keep the server's order

// A receiver of events. Methods are found by name, through a small table per class (MethodTable).
class EventTarget {
  public:
    using Method = std::function<void(const EventArgs&)>;
    virtual ~EventTarget() = default;
    // The named method bound to this object, or an empty function when the class has none.
    virtual Method FindMethod(const std::string& name) = 0;
    virtual std::string TargetName() const = 0;
};

// Name -> member function table of one handler class.
template <class T>
class MethodTable {
  public:
    using Member = void (T::*)(const EventArgs&);
    MethodTable(std::initializer_list<std::pair<const std::string, Member>> methods) : m_methods(methods) {}
    EventTarget::Method Bind(T* target, const std::string& name) const {
        auto it = m_methods.find(name);
        if (it == m_methods.end()) return {};
        Member m = it->second;
        return [target, m](const EventArgs& args) { (target->*m)(args); };
    }

  private:
    std::map<std::string, Member> m_methods;
};

class Event {
  public:
    static bool registerOut(const std::string& eventname, EventTarget* obj, const std::string& funcname);
    static bool registerIn(const std::string& eventname, EventTarget* obj, const std::string& funcname);
    static void deregisterOut(const std::string& eventname, EventTarget* obj, const std::string& funcname);
    static void deregisterIn(const std::string& eventname, EventTarget* obj, const std::string& funcname);
    static void deregisterOut(EventTarget* obj);
    static void deregisterIn(EventTarget* obj);
    static bool hasRegisterOut(const std::string& eventname);
    static bool hasRegisterIn(const std::string& eventname);

    static void fireOut(const std::string& eventname, EventArgs args = {});
    static void fireIn(const std::string& eventname, EventArgs args = {});
    static void fireAll(const std::string& eventname, EventArgs args = {});

    // Main thread.
    static void processOutEvents();
    static void processInEvents();

    static void pause();
    static void resume();
    static bool isPause();

    static void clearFiredEvents();
    static void clear();

    struct Handler {
        EventTarget* target;
        std::string funcname;
        EventTarget::Method method;
    };
    struct Fired {
        Handler handler;
        std::shared_ptr<const EventArgs> args;
    };
    struct Half {
        std::mutex lock;  // guards `events` and `fired`
        std::map<std::string, std::vector<Handler>> events;
        std::vector<Fired> fired;
        std::deque<Fired> doing;  // main thread only
        const char* name = "";
        explicit Half(const char* n) : name(n) {}
    };
};

}  // namespace Zivu
