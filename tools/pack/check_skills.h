#pragma once
// `gamehost-pack check-skills CONTENT`: every skill timeline of a content folder (a data asset ".asset"
// whose "class" is "SO_SkillInfo") has its asset paths checked with SkillEditHelper::CheckResPath
// against the files of the content folder. One line per missing asset, "FILE: missing asset PATH", and
// one per timeline that does not read; exit status 0 when all were found, 1 otherwise.
#include <ostream>
#include <string>

namespace pack {

int CheckSkills(const std::string& contentFolder, std::ostream& out, std::ostream& err);

}  // namespace pack
