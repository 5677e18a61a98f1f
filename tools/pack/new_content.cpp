/*
 * Fills a new folder with the built-in template's files, each edited in memory to carry the new
 * game's name. WriteNewContent checks the name and the folder before it touches the disk, then
 * takes each file through ApplyName and WriteFile. The kNameFields table decides which fields
 * change, so a new place for the name needs only a new row there.
 */
#include "new_content.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "content_template.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The template's own game name, as it appears in the files that carry the name.
constexpr std::string_view kTemplateManifest = "minimal";
constexpr std::string_view kTemplateProduct = "gamehost-minimal";

struct NameField {
    std::string_view file;
    std::string_view key;
    std::string_view templateValue;
    bool lowerCase;
};

// Where the game's name goes: the manifest name, the product name and the manifest the update query's
// answer names. The manifest is asked for in lower case.
constexpr NameField kNameFields[] = {
    {"build.json", "manifest", kTemplateManifest, true},
    {"build.json", "productName", kTemplateProduct, false},
    {"server/web_answers.json", "version_info", kTemplateManifest, true},
};

// Quotes, backslashes and slashes are refused, so a name can go into the JSON text without
// escaping. The cast is needed because isalnum is undefined for negative values, which char can
// hold for non-ASCII bytes.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Replaces the one `"key": "templateValue"` of `text`; false when the template does not hold it once.
bool ReplaceField(std::string& text, const NameField& field, const std::string& value) {
    // The match is on exact text with one space after the colon, for example "manifest":
    // "minimal", so a template file formatted otherwise is refused.
    const std::string from =
        "\"" + std::string(field.key) + "\": \"" + std::string(field.templateValue) + "\"";
    const std::size_t at = text.find(from);
    // Searching again from at + 1 finds a second occurrence; with two, the right one is unknown
    // and the text stays unchanged.
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
    text.replace(at, from.size(), "\"" + std::string(field.key) + "\": \"" + value + "\"");
    return true;
}

bool ApplyName(const TemplateFile& file, const std::string& name, std::string& text, std::string& error) {
    for (const NameField& field : kNameFields) {
        // A file with no row passes through unchanged, while build.json matches two rows and gets
        // both edits in turn.
        if (field.file != file.path) continue;
        if (!ReplaceField(text, field, field.lowerCase ? LowerCase(name) : name)) {
            error = "the built-in template's " + std::string(file.path) + " lacks \"" +
                    std::string(field.key) + "\"";
            return false;
        }
    }
    return true;
}

bool CheckFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    // A folder that does not exist is fine, since WriteFile creates the parents of each file.
    if (!fs::exists(folder, ec)) return true;
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + " exists and is not a folder";
        return false;
    }
    if (!fs::is_empty(folder, ec)) {
        error = folder.string() + " is not empty";
        return false;
    }
    return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    // The result is not looked at here: without the folder the stream does not open, and the check
    // after flush reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteNewContent(const std::string& name, const fs::path& folder, std::string& error) {
    // all_of is true for an empty range, so the empty name needs its own test.
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
        error = "the game name \"" + name + "\" must be letters, digits, \"_\" or \"-\"";
        return false;
    }
    if (!CheckFolder(folder, error)) return false;
    for (const TemplateFile& file : ContentTemplate()) {
        std::string text(file.bytes);
        if (!ApplyName(file, name, text, error)) return false;
        if (!WriteFile(folder / fs::path(std::string(file.path)), text, error)) return false;
    }
    return true;
}

}  // namespace pack
