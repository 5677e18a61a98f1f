#pragma once
// A bundle fetched with a web request and read from the received bytes: the form of the WebGL player,
// which keeps no bundle files. It loads asynchronously only. Main thread only.
#include <memory>

#include "assets/bundle.h"
#include "engine/web_request.h"

namespace Strata {

class WebBundle : public Bundle {
  public:
    std::unique_ptr<engine::WebRequest> request;  // the transfer

    std::string_view typeName() const override { return "WebBundle"; }

  protected:
    void OnLoad() override;
    void OnUpdate() override;
    void DropRequests() override { request.reset(); }
};

}  // namespace Strata
