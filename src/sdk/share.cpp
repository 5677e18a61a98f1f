/*
 * Passes each share request straight on to one native entry point and keeps nothing between calls.
 * Strings cross as C strings, so the callee can read a text only up to its first embedded zero
 * byte, and an empty string arrives as a pointer to an empty text, not as null. No method returns
 * a value, and nothing here checks an argument or calls Prepare on its own.
 */
#include "sdk/share.h"

namespace Kvo {

void Share::Prepare() {
    CSharePrepare.Call();
}
void Share::ShareText(const std::string& text, int scene) {
    // The pointer belongs to the caller's string: it lasts through the call, and longer only while
    // that string stays alive and unmodified.
    CShareShareText.Call(text.c_str(), scene);
}
void Share::ShareImage(const std::string& shareImage, const std::string& thumbImage,
                       const std::string& tagName, const std::string& description, const std::string& title,
                       const std::string& messageExt, const std::string& action, int scene, int shareType) {
    CShareShareImage.Call(shareImage.c_str(), thumbImage.c_str(), tagName.c_str(), description.c_str(),
                          title.c_str(), messageExt.c_str(), action.c_str(), scene, shareType);
}
void Share::ShareMusicURL(const std::string& musicURL, const std::string& dataURL,
                          const std::string& description, const std::string& title,
                          const std::string& thumbImage, int scene) {
    CShareShareMusicURL.Call(musicURL.c_str(), dataURL.c_str(), description.c_str(), title.c_str(),
                             thumbImage.c_str(), scene);
}
void Share::ShareVideoURL(const std::string& videoURL, const std::string& description,
                          const std::string& title, const std::string& thumbImage, int scene) {
    CShareShareVideoURL.Call(videoURL.c_str(), description.c_str(), title.c_str(), thumbImage.c_str(), scene);
}
void Share::ShareLinkURL(const std::string& urlstring, const std::string& tagName,
                         const std::string& description, const std::string& title,
                         const std::string& thumbImage, int scene) {
    CShareShareLinkURL.Call(urlstring.c_str(), tagName.c_str(), description.c_str(), title.c_str(),
                            thumbImage.c_str(), scene);
}

}  // namespace Kvo
