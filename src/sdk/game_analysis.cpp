/*
 * Forwards to the native analytics entries; key and value pointers are guaranteed only for the
 * duration of the call, and returned texts go through TakeNativeText.
 */
#include "sdk/game_analysis.h"

namespace Kvo {

void GameAnalysis::Prepare() {
    TakeNativeText(CGameAnalysisPrepare.Call());
}
NativeText GameAnalysis::GetOtherInfo(const std::string& key) {
    return TakeNativeText(CGameAnalysisGetOtherInfo.Call(key.c_str()));
}
void GameAnalysis::SetOtherInfo(const std::string& key, const std::string& value) {
    CGameAnalysisSetOtherInfo.Call(key.c_str(), value.c_str());
}
void GameAnalysis::Commit() {
    CGameAnalysisCommit.Call();
}

}  // namespace Kvo
