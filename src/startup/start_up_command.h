#pragma once
// The start-up command: registers the socket command and adds the managers in their fixed order.
#include <string>
#include <vector>

#include "framework/app_facade.h"

namespace host {

class StartUpCommand : public ICommand {
  public:
    // The thirteen registry names, in the order they are added.
    static const std::vector<std::string>& ManagerOrder();
    void Execute(const NotiData& message) override;
};

// The framework's socket command, registered under "DispatchMessage".
class SocketCommand : public ICommand {
  public:
    void Execute(const NotiData&) override {}
};

// Installs StartUpCommand as the facade's "StartUp" command.
void InstallStartUpCommand();

}  // namespace host
