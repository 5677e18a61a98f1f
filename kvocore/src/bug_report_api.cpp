// Crash report entry points: reports go to the record file with the user identity and tag set so far.

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

using kvocore::Arg;
using kvocore::ChangeUnlessRefused;
using kvocore::Sandbox;

extern "C" {

// The sandbox's crash reporter needs no set-up.
void CBugReportPrepare(void) {}

void CBugReportSetUserIdentifier(const char* userId) {
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { sb.bugReport.userId = Arg(userId); });
}

void CBugReportSetUserValue(const char* key, const char* value) {
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.bugReport.values, key, value); });
}

void CBugReportSetTag(int tag) {
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { sb.bugReport.tag = tag; });
}

// `terminate` is recorded only: the sandbox never ends the host process.
void CBugReportReportExceptionWithCategory(int category, const char* name, const char* reason,
                                           const char* callStack, const char* extraInfo, int terminate) {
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
