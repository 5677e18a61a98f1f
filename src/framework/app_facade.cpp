/*
 * Holds one lazily created registry of manager components and named commands. The header's
 * templates reach managers through Find and Register, while SendMessageCommand builds a command
 * from its stored factory and runs it. The start-up factory is kept outside the instance, so it
 * survives Reset and the next instance registers it again in its constructor.
 */
#include "framework/app_facade.h"

#include <algorithm>

#include "framework/app_const.h"

namespace host {
namespace {
std::unique_ptr<AppFacade> g_instance;
AppFacade::CommandFactory g_startUpFactory;
}  // namespace

AppFacade::AppFacade() {
    if (g_startUpFactory) RegisterCommand(NotiConst::START_UP, g_startUpFactory);
}

AppFacade& AppFacade::Instance() {
    if (!g_instance) g_instance.reset(new AppFacade());
    return *g_instance;
}

void AppFacade::Reset() {
    g_instance.reset();
}

void AppFacade::SetStartUpCommand(CommandFactory factory) {
    g_startUpFactory = std::move(factory);
    if (g_instance) g_instance->RegisterCommand(NotiConst::START_UP, g_startUpFactory);
}

engine::Node* AppFacade::GameManagerObject() {
    // The lookup is repeated at each call until it yields a node, so a call made too early logs an
    // error but does not block a later one.
    if (!m_gameManagerObject && engine::Engine::Current())
        m_gameManagerObject =
            engine::Handle<engine::Node>(engine::Engine::Current()->FindNode(ManagerName::Game));
    if (!m_gameManagerObject) engine::EngineLog::Error("AppFacade: no scene object named \"GameManager\"");
    return m_gameManagerObject.Get();
}

engine::Component* AppFacade::Find(const std::string& typeName) const {
    auto it = m_managers.find(typeName);
    return it == m_managers.end() ? nullptr : it->second.Get();
}

void AppFacade::Register(const std::string& typeName, engine::Component* component) {
    m_managers[typeName] = engine::Handle<engine::Component>(component);
    // Registering a name again replaces its component but keeps its first place in the order.
    if (std::find(m_order.begin(), m_order.end(), typeName) == m_order.end()) m_order.push_back(typeName);
}

void AppFacade::RemoveManager(const std::string& typeName) {
    auto it = m_managers.find(typeName);
    if (it == m_managers.end()) return;
    if (engine::Component* c = it->second.Get()) c->engine().Destroy(c);
    m_managers.erase(it);
    std::erase(m_order, typeName);
}

void AppFacade::RegisterCommand(const std::string& commandName, CommandFactory factory) {
    m_commands[commandName] = std::move(factory);
}

void AppFacade::SendMessageCommand(const std::string& message, std::any body) {
    auto it = m_commands.find(message);
    if (it == m_commands.end()) return;
    // The iterator is last used here, so Execute may add or remove commands, its own included.
    std::unique_ptr<ICommand> command = it->second();
    command->Execute(NotiData(message, std::move(body)));
}

void AppFacade::RemoveMultiCommand(const std::vector<std::string>& names) {
    for (const auto& n : names) m_commands.erase(n);
}

void AppFacade::StartUp() {
    engine::EngineLog::Log("===--AppFacade StartUp");
    SendMessageCommand(NotiConst::START_UP);
    // Removed only after the run; a second StartUp then just logs, unless the command has been
    // registered again.
    RemoveMultiCommand({NotiConst::START_UP});
}

}  // namespace host
