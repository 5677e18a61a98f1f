#pragma once
// Which files of the content folder go into which bundle.
#include <map>
#include <string>
#include <vector>

#include "build_rules.h"

namespace pack {

struct Assignment {
    std::vector<std::vector<std::string>> files;  // per bundle rule: its asset paths, sorted
    std::map<std::string, size_t> bundleOf;       // asset path -> index of its bundle rule
};

// Every file under `folder` (build.json at the top excepted) as a "/"-separated path relative to it,
// sorted.
bool ListContent(const std::string& folder, std::vector<std::string>& out, std::string& error);

// Gives each rule its files (`files` sorted, as ListContent gives them). False with `error` naming the rules
// file and the rule when a file is claimed by two bundles, a rule's file or pattern matches no file, or a
// claimed path cannot stand in a manifest.
bool AssignFiles(const BuildRules& rules, const std::vector<std::string>& files, Assignment& out,
                 std::string& error);

}  // namespace pack
