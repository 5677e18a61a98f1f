// Analytics entry points: an event is filled key by key and sent with Commit.

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

using kvocore::ChangeUnlessRefused;
using kvocore::QueryUnlessRefused;
using kvocore::Sandbox;

extern "C" {

char* CGameAnalysisPrepare(void) {
    kvocore::Trace(__func__);
    return QueryUnlessRefused(__func__, [](Sandbox&) { return std::string("kvocore-sandbox"); });
}

char* CGameAnalysisGetOtherInfo(const char* key) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}});
    return QueryUnlessRefused(__func__, [key](Sandbox& sb) { return kvocore::GetInfo(sb.analysis, key); });
}

void CGameAnalysisSetOtherInfo(const char* key, const char* value) {
    kvocore::Trace(__func__, {{"key", kvocore::Arg(key)}, {"value", kvocore::Withheld(value)}});
    ChangeUnlessRefused(__func__, [&](Sandbox& sb) { kvocore::SetInfo(sb.analysis, key, value); });
}

// Sends the event to the record file and starts an empty one.
void CGameAnalysisCommit(void) {
    kvocore::Trace(__func__);
    ChangeUnlessRefused(__func__, [](Sandbox& sb) {
        sb.record.Write({{"call", "CGameAnalysisCommit"}, {"info", sb.analysis}});
        sb.analysis.clear();
    });
}

}  // extern "C"
