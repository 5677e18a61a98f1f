/*
 * Lists the content folder as sorted relative paths, then deals those paths out to the bundle
 * rules. The second step needs the order the first one leaves, because it finds a pattern's
 * candidates by binary search. Both fill a local value and move it to `out` only on success, so a
 * failure leaves the caller's value as it was. A file that no pattern matches is left out of the
 * assignment without an error.
 */
#include "content_scan.h"

#include <algorithm>
#include <filesystem>

#include "glob.h"

namespace pack {
namespace fs = std::filesystem;

bool ListContent(const std::string& folder, std::vector<std::string>& out, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": no such content folder";
        return false;
    }
    std::vector<std::string> files;
    // increment(ec) reports a failure through `ec` instead of throwing. That ends the loop, and
    // the test below refuses the listing cut short.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // generic_string gives "/" on every platform, as the patterns expect. Only the top-level
        // rules file equals kRulesFile; one of the same name in a subfolder is listed as content.
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (relative != kRulesFile) files.push_back(relative);
    }
    if (ec) {
        error = folder + ": cannot list the content folder: " + ec.message();
        return false;
    }
    // Directory iteration has no defined order; without the sort, the binary search in AssignFiles
    // would miss files.
    std::sort(files.begin(), files.end());
    out = std::move(files);
    return true;
}

bool AssignFiles(const BuildRules& rules, const std::vector<std::string>& files, Assignment& out,
                 std::string& error) {
    Assignment a;
    a.files.resize(rules.bundles.size());
    for (size_t b = 0; b < rules.bundles.size(); ++b) {
        const BundleRule& rule = rules.bundles[b];
        const std::string where = rules.rulesPath + ": " + rule.where + ": ";
        for (const std::string& pattern : rule.files) {
            const Glob glob(pattern);
            bool matched = false;
            // `files` is sorted: the pattern's literal prefix bounds the files it can match.
            const auto first = std::lower_bound(files.begin(), files.end(), glob.prefix());
            // Paths sharing a prefix are neighbours in the sorted list, so the walk ends at the
            // first one without it. A pattern that starts with a wildcard has an empty prefix and
            // walks the whole list.
            for (auto file = first; file != files.end() && file->starts_with(glob.prefix()); ++file) {
                if (!glob.Matches(*file)) continue;
                matched = true;
                const auto [it, added] = a.bundleOf.emplace(*file, b);
                if (added) {
                    a.files[b].push_back(*file);
                } else if (it->second != b) {
                    error = where + "file " + Quote(*file) + " is claimed by bundles " +
                            Quote(rules.bundles[it->second].name) + " and " + Quote(rule.name);
                    return false;
                }
            }
            if (!matched) {
                error = where + (glob.IsLiteral() ? "missing file " + Quote(pattern)
                                                  : "pattern " + Quote(pattern) + " matches no file");
                return false;
            }
        }
        for (const std::string& file : a.files[b]) {
            // The manifest splits fields on "," and lines on line breaks, and reads "\" as a folder
            // separator.
            if (!IsManifestField(file) || file.find('\\') != std::string::npos) {
                error = where + "file name " + Quote(file) + " holds a \",\", a line break or a \"\\\"";
                return false;
            }
        }
        // Files were added pattern by pattern; sorting makes the list independent of the order of
        // patterns within the rule.
        std::sort(a.files[b].begin(), a.files[b].end());
    }
    out = std::move(a);
    return true;
}

}  // namespace pack
