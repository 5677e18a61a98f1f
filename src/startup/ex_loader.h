#pragma once
// ExLoader: the loader type the UI toolkit makes every loader as once the start-up sequence has
// registered it (ExUIPackage::SetLoaderType, then InitUiToolkit). External addresses it knows:
//   - "tex://NAME": the picture NAME of the content through the UI texture manager (asynchronously when
//     `isAsyn`); one that cannot be had takes the load-failed path.
//   - "http://", "https://": a web picture, downloaded once into the persistent data folder's web picture
//     cache and read from there afterwards (through the UI texture manager's local-file textures). The
//     download runs in an ExLoadCreateDownLoad on its own scene object and reports to StarDownFunc,
//     DownFunc (progress 0..99), ErrorDownFunc and EndDownFunc.
//   - anything else: a local picture; "LocalRes/Loading.png" drops "LocalRes/" and shows the file
//     "Loading.png" of the streaming-assets folder (on disk or inside the installed package); a missing
//     or undecodable file leaves an empty texture on the loader.
// Package items whose name starts with "i18n" show the item named "cha" + the rest instead, when the
// package has one.
//
// The web picture cache: one flat folder, files named by a hash of the host and path beside the last
// path segment made safe ("3f2a...c1_banner.png"), so no address (with "..", absolute paths, encoded
// slashes, queries) reaches outside it and two hosts never share a file. A loader disposed while its
// picture downloads leaves the download (it is never touched afterwards); loaders asking for one URL
// share one download.
//
// Reference counts: each texture shown gets one reference; FreeExternal gives it back. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/bundle_objects.h"
#include "engine/object.h"
#include "startup/ex_load_create_down_load.h"
#include "ui/loader.h"

namespace host {

class ExLoader : public ui::Loader {
  public:
    static inline const std::string URL_PREFIX = "tex://";
    static inline const std::string I18N_PREFIX = "i18n";
    static inline const std::string URL_HTTPS = "https://";
    static inline const std::string URL_HTTP = "http://";
    static inline const std::string File_PREFIX = "file:";
    static inline const std::string kLocalRes = "LocalRes/";
    static inline const std::string kI18nReplacement = "cha";
    static inline const std::string kWebCacheFolder = "WebImages";

    ExLoader();

    std::string URL_ROOT;  // the persistent data folder (not read by the host)
    bool isAsyn = false;   // load "tex://" textures asynchronously
    std::function<void()> StarDownFunc;
    std::function<void(int)> DownFunc;
    std::function<void()> EndDownFunc;
    std::function<void()> ErrorDownFunc;
    engine::Handle<ExLoadCreateDownLoad> mExLoadCreateDownLoad;

    // Stops this loader's part in a running download.
    void StopDownImage();

    // Reads the file at `path` and decodes it as an image; null on any error.
    static std::shared_ptr<engine::Texture> GetNativeFile(const std::string& path);
    // The cache file of a web picture; nothing for an address without a host.
    static std::optional<std::string> CachePath(const std::string& url);

  protected:
    void LoadExternal() override;
    void FreeExternal(ui::UITexture& texture) override;
    void LoadFromPackage(const std::string& url) override;
    void OnDispose() override;

  private:
    void LoadManagedTexture(const std::string& name);
    void LoadWebPicture(const std::string& address);
    void LoadLocal(std::string name);
    void Show(std::shared_ptr<ui::UITexture> texture);
    void ShowDownloaded(const std::string& cachePath, std::shared_ptr<engine::Texture> texture);

    int m_listener = 0;  // this loader's listener id in mExLoadCreateDownLoad
};

}  // namespace host
