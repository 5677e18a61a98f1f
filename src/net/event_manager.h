#pragma once
// A typed dispatcher of server events for host-side listeners: listeners are kept per event id and
// argument type. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeindex>
#include <vector>

#include "net/dbg.h"

namespace Zivu {

// One server event as the dispatcher hands it out.
struct NetMessageEvent {
    int32_t m_Id = 0;
    int32_t m_Retcode = 0;
    nlohmann::ordered_json m_Obj;
};

class EventManager {
  public:
    using ListenerId = uint64_t;

    static EventManager& Instance() {
        static EventManager instance;
        return instance;
    }

    template <class T>
    ListenerId AddListener(int32_t eventId, std::function<void(const T&)> listener) {
        const ListenerId id = m_nextId++;
        EventDict[eventId][std::type_index(typeid(T))].push_back(
            {id, [fn = std::move(listener)](const void* e) { fn(*static_cast<const T*>(e)); }});
        return id;
    }

    // Removes one listener; the type entry goes when none is left.
    template <class T>
    void RemoveListener(int32_t eventId, ListenerId id) {
        auto byId = EventDict.find(eventId);
        if (byId == EventDict.end()) return;
        auto byType = byId->second.find(std::type_index(typeid(T)));
        if (byType == byId->second.end()) return;
        std::erase_if(byType->second, [id](const Entry& e) { return e.id == id; });
        if (byType->second.empty()) byId->second.erase(byType);
    }

    // Calls the listeners of (eventId, T) with `e`; none means nothing. A null `e` is an argument error.
    template <class T>
    void Send(int32_t eventId, const T* e) {
        if (!e) {
            Dbg::Error("EventManager.Send: argument \"e\" is null");
            return;
        }
        auto byId = EventDict.find(eventId);
        if (byId == EventDict.end()) return;
        auto byType = byId->second.find(std::type_index(typeid(T)));
        if (byType == byId->second.end()) return;
        const std::vector<Entry> listeners = byType->second;  // a listener may remove itself
        for (const Entry& l : listeners) l.call(e);
    }

    void Clear() { EventDict.clear(); }

  private:
    struct Entry {
        ListenerId id;
        std::function<void(const void*)> call;
    };
    std::map<int32_t, std::map<std::type_index, std::vector<Entry>>> EventDict;
    ListenerId m_nextId = 1;
};

}  // namespace Zivu
