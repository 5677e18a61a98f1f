// Crash report entry points: reports go to the record file with the user identity and tag set so far.

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

using kvocore::Arg;
using kvocore::ChangeUnlessRefused;
using kvocore::Sandbox;

extern "C" {

// The sandbox's crash reporter needs no set-up.
void CBugReportPrepare(void) {
    kvocore::Trace(__func__);
}

void CBugReportSetUserIdentifier(const char* userId) {
    kvocore::Trace(__func__, {{"userId", kvocore::Arg(userId)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { sb.bugReport.userId = Arg(userId); });
}

void CBugReportSetUserValue(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.bugReport.values, key, value); });
}

void CBugReportSetTag(int tag) {
    kvocore::Trace(__func__, {{"tag", tag}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { sb.bugReport.tag = tag; });
}

// `terminate` is recorded only: the sandbox never ends the host process.
void CBugReportReportExceptionWithCategory(int category, const char* name, const char* reason,
                                           const char* callStack, const char* extraInfo, int terminate) {
    kvocore::Trace(__func__, {{"category", category},
                              {"name", kvocore::Arg(name)},
                              {"reason", kvocore::Arg(reason)},
                              {"callStack", kvocore::Arg(callStack)},
                              {"extraInfo", kvocore::Arg(extraInfo)},
                              {"terminate", terminate}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) {
        sb.record.Write({{"call", "CBugReportReportExceptionWithCategory"},
                         {"category", category},
                         {"name", Arg(name)},
                         {"reason", Arg(reason)},
                         {"callStack", Arg(callStack)},
                         {"extraInfo", Arg(extraInfo)},
                         {"terminate", terminate},
                         {"userId", sb.bugReport.userId},
                         {"userValues", sb.bugReport.values},
                         {"tag", sb.bugReport.tag}});
    });
}

}  // extern "C"
