#pragma once
// Local push notifications. Its construction makes no native call. The forwards throw
// EntryPointNotFound when their entry point is missing.
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"

namespace Kvo {

class Push {
  public:
    void Prepare();
    void SetOtherInfo(const std::string& key, const std::string& value);
    void CallFuntionBegin();
    void AddFunctionParam(const std::string& key, const std::string& value);
    void CallFunction(const std::string& name);
    void CallFunctionEnd();
    void CancelPush(const std::string& key);
    void LocalPush(const std::string& key, const std::string& content, const std::string& time, int pushType,
                   int repeatUnit);
    // Aliases are not supported by the push service: nothing happens.
    void SetAlias(const std::string&) {}

  private:
    GAMEHOST_NATIVE_ENTRY(CPushPrepare)
    GAMEHOST_NATIVE_ENTRY(CPushSetOtherInfo)
    GAMEHOST_NATIVE_ENTRY(CPushCallFuntionBegin)
    GAMEHOST_NATIVE_ENTRY(CPushAddFunctionParam)
    GAMEHOST_NATIVE_ENTRY(CPushCallFunction)
    GAMEHOST_NATIVE_ENTRY(CPushCallFunctionEnd)
    GAMEHOST_NATIVE_ENTRY(CPushCancelPush)
    GAMEHOST_NATIVE_ENTRY(CPushLocalPush)
};

}  // namespace Kvo
