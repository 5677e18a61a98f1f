/*
 * Wraps a set of native sharing functions as a class: each public method has one private native
 * entry, which it calls with its own arguments in the same order. The call itself gives the caller
 * no result.
 */
#pragma once
// Social sharing; the outcome arrives as the account's share-finished callback. Its construction makes no
// native call. The forwards throw EntryPointNotFound when their entry point is missing.
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"

namespace Kvo {

class Share {
  public:
    void Prepare();
    void ShareText(const std::string& text, int scene);
    void ShareImage(const std::string& shareImage, const std::string& thumbImage, const std::string& tagName,
                    const std::string& description, const std::string& title, const std::string& messageExt,
                    const std::string& action, int scene, int shareType);
    // The texts all have one type, so swapped arguments compile without a word. Description comes
    // before title, and the thumbnail is the last text here but the second one in ShareImage.
    void ShareMusicURL(const std::string& musicURL, const std::string& dataURL,
                       const std::string& description, const std::string& title,
                       const std::string& thumbImage, int scene);
    void ShareVideoURL(const std::string& videoURL, const std::string& description, const std::string& title,
                       const std::string& thumbImage, int scene);
    void ShareLinkURL(const std::string& urlstring, const std::string& tagName,
                      const std::string& description, const std::string& title, const std::string& thumbImage,
                      int scene);

  private:
    // The methods call these members by exactly these names, so a rename must be made in both
    // places.
    GAMEHOST_NATIVE_ENTRY(CSharePrepare)
    GAMEHOST_NATIVE_ENTRY(CShareShareText)
    GAMEHOST_NATIVE_ENTRY(CShareShareImage)
    GAMEHOST_NATIVE_ENTRY(CShareShareMusicURL)
    GAMEHOST_NATIVE_ENTRY(CShareShareVideoURL)
    GAMEHOST_NATIVE_ENTRY(CShareShareLinkURL)
};

}  // namespace Kvo
