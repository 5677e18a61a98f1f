/*
 * Forwards local notification requests to the native push service, one entry point per method. It
 * records nothing, so unlike Purchase it has no values to replay or clear later.
 */
#include "sdk/push.h"

namespace Kvo {

void Push::Prepare() {
    CPushPrepare.Call();
}
void Push::SetOtherInfo(const std::string& key, const std::string& value) {
    CPushSetOtherInfo.Call(key.c_str(), value.c_str());
}
void Push::CallFuntionBegin() {
    CPushCallFuntionBegin.Call();
}
void Push::AddFunctionParam(const std::string& key, const std::string& value) {
    CPushAddFunctionParam.Call(key.c_str(), value.c_str());
}
void Push::CallFunction(const std::string& name) {
    CPushCallFunction.Call(name.c_str());
}
void Push::CallFunctionEnd() {
    CPushCallFunctionEnd.Call();
}
void Push::CancelPush(const std::string& key) {
    CPushCancelPush.Call(key.c_str());
}
// The three texts are lent as pointers into the caller's strings; time, pushType and repeatUnit
// are passed on without any check or conversion here.
void Push::LocalPush(const std::string& key, const std::string& content, const std::string& time,
                     int pushType, int repeatUnit) {
    CPushLocalPush.Call(key.c_str(), content.c_str(), time.c_str(), pushType, repeatUnit);
}

}  // namespace Kvo
