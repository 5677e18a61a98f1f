#pragma once
// The manager registry and command dispatcher of the framework.
//
// Managers are components of the scene object named "GameManager", registered by name. AddManager is a
// get-or-add: a registered name returns its component, otherwise a new component is added (its Awake runs
// inside the call) and registered. Commands are types registered under a name and run by SendMessageCommand.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "engine/node.h"

namespace host {

struct NotiData {
    std::string evName;
    std::any evParam;
    NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
};

// A record handed between threads: a key and its parameters, created empty.
struct ThreadEvent {
    std::string Key;
    std::vector<std::any> evParams;
};

class ICommand {
  public:
    virtual ~ICommand() = default;
    virtual void Execute(const NotiData& message) = 0;
};

class AppFacade {
  public:
    using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

    // Created on first use; registers "StartUp" for the start-up command.
    static AppFacade& Instance();

    template <class T>
    T* AddManager(const std::string& typeName) {
        if (engine::Component* existing = Find(typeName)) return dynamic_cast<T*>(existing);
        engine::Node* host = GameManagerObject();
        if (!host) return nullptr;
        T* added = host->AddComponent<T>();
        // The component's Awake may have registered it already (through a get-or-add of its own name).
        if (!Find(typeName)) Register(typeName, added);
        return added;
    }
    template <class T>
    T* GetManager(const std::string& typeName) const {
        return dynamic_cast<T*>(Find(typeName));
    }
    bool ContainManager(const std::string& typeName) const { return Find(typeName) != nullptr; }
    void RemoveManager(const std::string& typeName);
    // Registered names in registration order.
    const std::vector<std::string>& managerNames() const { return m_order; }

    void RegisterCommand(const std::string& commandName, CommandFactory factory);
    template <class T>
    void RegisterCommand(const std::string& commandName) {
        RegisterCommand(commandName, [] { return std::make_unique<T>(); });
    }
    bool HasCommand(const std::string& commandName) const { return m_commands.contains(commandName); }
    void SendMessageCommand(const std::string& message, std::any body = {});
    void RemoveMultiCommand(const std::vector<std::string>& names);

    // Logs "===--AppFacade StartUp", runs the start-up command once and unregisters it.
    void StartUp();

    // The scene object named "GameManager", looked up by name on first use.
    engine::Node* GameManagerObject();

    // Forgets every registration and command (tests, and a new engine).
    static void Reset();

    // The start-up command type, installed by the layer that knows every manager type; the facade
    // registers it under "StartUp" when it is created (or at once, when it exists already).
    static void SetStartUpCommand(CommandFactory factory);

  private:
    AppFacade();
    engine::Component* Find(const std::string& typeName) const;
    void Register(const std::string& typeName, engine::Component* component);

    std::map<std::string, engine::Handle<engine::Component>> m_managers;
    std::vector<std::string> m_order;
    std::map<std::string, CommandFactory> m_commands;
    engine::Handle<engine::Node> m_gameManagerObject;
};

}  // namespace host
