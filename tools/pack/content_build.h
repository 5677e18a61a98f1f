#pragma once
// The content build: a content folder with its build.json in, a build folder out.
//
//   {output}/Bundles/{platform}/   the update server's files: bundles, the manifest, its version file,
//                                  the versioned copies and, when asked, the bundle pack
//   {output}/app/ or app.zip       the application package with the built-in content
//
// Everything is checked before the output appears: a refused build leaves no output (and an earlier
// output untouched). The same content always gives the same bytes.
#include <functional>
#include <string>
#include <vector>

namespace pack {

struct BuildOptions {
    std::string contentFolder;
    std::string outputFolder;
    bool zip = false;            // write the application package as app.zip
    std::string platform;        // empty: the rules' platform
    std::string signKeyFile;     // a key file of `keygen`: sign the manifests, put the public key in the app
    std::string previousFolder;  // an earlier output folder to compare the bundles with; empty: none
    // Told after each bundle is written (bundles done, bundles in all), from the building threads.
    std::function<void(size_t, size_t)> progress;
};

struct BuildResult {
    std::string versionedName;  // "{manifest}_{crc}"
    std::string serverFolder;
    std::string appPackage;
    size_t bundles = 0;
    std::vector<std::string> warnings;  // bundles that changed but kept their size (with a previous folder)
};

// False with `error` naming the file and the rule at fault.
bool BuildContent(const BuildOptions& options, BuildResult& result, std::string& error);

}  // namespace pack
