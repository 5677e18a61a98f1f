// Push entry points: local notifications are scheduled and cancelled by writing them to the record file.

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

using kvocore::Arg;
using kvocore::ChangeUnlessRefused;
using kvocore::Sandbox;

extern "C" {

// The sandbox's push service needs no set-up.
void CPushPrepare(void) {
    kvocore::Trace(__func__);
}

void CPushSetOtherInfo(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.push.otherInfo, key, value); });
}

void CPushCallFuntionBegin(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionBegin(__func__, &Sandbox::push);
}
void CPushAddFunctionParam(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    kvocore::FunctionParam(__func__, &Sandbox::push, key, value);
}
void CPushCallFunction(const char* name) {
    kvocore::Trace(__func__, {{"name", kvocore::Arg(name)}});
    kvocore::FunctionName(__func__, &Sandbox::push, name);
}
void CPushCallFunctionEnd(void) {
    kvocore::Trace(__func__);
    kvocore::FunctionEnd(__func__, &Sandbox::push);
}

void CPushCancelPush(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.record.Write({{"call", "CPushCancelPush"}, {"key", Arg(key)}});
    });
}

void CPushLocalPush(const char* key, const char* content, const char* time, int pushType, int repeatUnit) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)},
                              {"content", kvocore::Arg(content)},
                              {"time", kvocore::Arg(time)},
                              {"pushType", pushType},
                              {"repeatUnit", repeatUnit}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.record.Write({{"call", "CPushLocalPush"},
                         {"key", Arg(key)},
                         {"content", Arg(content)},
                         {"time", Arg(time)},
                         {"pushType", pushType},
                         {"repeatUnit", repeatUnit}});
    });
}

}  // extern "C"
