// Share entry points: each share is written to the record file and answered through the account's
// share-finished callback (0, or the configured failure code; nothing when cancelled).

#include <nlohmann/json.hpp>

#include "kvocore.h"
#include "sandbox.h"

namespace {

using kvocore::Arg;
using kvocore::CallResult;
using kvocore::CallRule;
using kvocore::Sandbox;

void Share(const char* entryPoint, nlohmann::json entry) {
    Sandbox& sb = Sandbox::Get();
    const CallRule rule = sb.Rule(entryPoint);
    if (rule.result == CallResult::kCancel) return;
    if (rule.result == CallResult::kOk) {
        std::lock_guard lock(sb.mutex);
        entry["call"] = entryPoint;
        sb.record.Write(entry);
    }
    const int code = rule.result == CallResult::kFail ? rule.code : KVO_OK;
    sb.After(entryPoint, [code] {
        Sandbox& sb = Sandbox::Get();
        CAccountDidShareFinishedDelegate fn;
        {
            std::lock_guard lock(sb.mutex);
            fn = sb.account.callbacks.shareFinished;
        }
        if (fn) fn(code);
    });
}

}  // namespace

extern "C" {

// The sandbox's share service needs no set-up.
void CSharePrepare(void) {
    kvocore::Trace(__func__);
}

void CShareShareText(const char* text, int scene) {
    kvocore::Trace(__func__, {{"text", kvocore::Arg(text)}, {"scene", scene}});
    Share(__func__, {{"text", Arg(text)}, {"scene", scene}});
}

void CShareShareImage(const char* shareImage, const char* thumbImage, const char* tagName,
                      const char* description, const char* title, const char* messageExt, const char* action,
                      int scene, int shareType) {
    kvocore::Trace(__func__, {{"shareImage", kvocore::Arg(shareImage)},
                              {"thumbImage", kvocore::Arg(thumbImage)},
                              {"tagName", kvocore::Arg(tagName)},
                              {"description", kvocore::Arg(description)},
                              {"title", kvocore::Arg(title)},
                              {"messageExt", kvocore::Arg(messageExt)},
                              {"action", kvocore::Arg(action)},
                              {"scene", scene},
                              {"shareType", shareType}});
    Share(__func__, {{"shareImage", Arg(shareImage)},
                     {"thumbImage", Arg(thumbImage)},
                     {"tagName", Arg(tagName)},
                     {"description", Arg(description)},
                     {"title", Arg(title)},
                     {"messageExt", Arg(messageExt)},
                     {"action", Arg(action)},
                     {"scene", scene},
                     {"shareType", shareType}});
}

void CShareShareMusicURL(const char* musicURL, const char* dataURL, const char* description,
                         const char* title, const char* thumbImage, int scene) {
    kvocore::Trace(__func__, {{"musicURL", kvocore::Arg(musicURL)},
                              {"dataURL", kvocore::Arg(dataURL)},
                              {"description", kvocore::Arg(description)},
                              {"title", kvocore::Arg(title)},
                              {"thumbImage", kvocore::Arg(thumbImage)},
                              {"scene", scene}});
    Share(__func__, {{"musicURL", Arg(musicURL)},
                     {"dataURL", Arg(dataURL)},
                     {"description", Arg(description)},
                     {"title", Arg(title)},
                     {"thumbImage", Arg(thumbImage)},
                     {"scene", scene}});
}

void CShareShareVideoURL(const char* videoURL, const char* description, const char* title,
                         const char* thumbImage, int scene) {
    kvocore::Trace(__func__, {{"videoURL", kvocore::Arg(videoURL)},
                              {"description", kvocore::Arg(description)},
                              {"title", kvocore::Arg(title)},
                              {"thumbImage", kvocore::Arg(thumbImage)},
                              {"scene", scene}});
    Share(__func__, {{"videoURL", Arg(videoURL)},
                     {"description", Arg(description)},
                     {"title", Arg(title)},
                     {"thumbImage", Arg(thumbImage)},
                     {"scene", scene}});
}

void CShareShareLinkURL(const char* urlstring, const char* tagName, const char* description,
                        const char* title, const char* thumbImage, int scene) {
    kvocore::Trace(__func__, {{"urlstring", kvocore::Arg(urlstring)},
                              {"tagName", kvocore::Arg(tagName)},
                              {"description", kvocore::Arg(description)},
                              {"title", kvocore::Arg(title)},
                              {"thumbImage", kvocore::Arg(thumbImage)},
                              {"scene", scene}});
    Share(__func__, {{"urlstring", Arg(urlstring)},
                     {"tagName", Arg(tagName)},
                     {"description", Arg(description)},
                     {"title", Arg(title)},
                     {"thumbImage", Arg(thumbImage)},
                     {"scene", scene}});
}

}  // extern "C"
