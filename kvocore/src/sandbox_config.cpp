#include "sandbox_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace kvocore {
namespace {

using nlohmann::json;

// Reads the members of one JSON object into typed fields; a wrong type names the key, never the value.
class ObjectReader {
  public:
    ObjectReader(const json& object, std::string where) : m_object(object), m_where(std::move(where)) {
        if (!m_object.is_object()) Fail("", "an object");
    }

    void String(const char* key, std::string& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_string()) Fail(key, "a string");
            out = v->get<std::string>();
        }
    }

    void Int(const char* key, int& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_number_integer()) Fail(key, "an integer");
            out = v->get<int>();
        }
    }

    // Native flags are returned as they are configured, so 2 can be set to test a caller's "== 1".
    void Flag(const char* key, int& out) const {
        if (const json* v = Find(key)) {
            if (v->is_boolean()) {
                out = v->get<bool>() ? 1 : 0;
                return;
            }
            if (!v->is_number_integer()) Fail(key, "a boolean or an integer");
            out = v->get<int>();
        }
    }

    void Bool(const char* key, bool& out) const {
        if (const json* v = Find(key)) {
            if (!v->is_boolean()) Fail(key, "a boolean");
            out = v->get<bool>();
        }
    }

    void Map(const char* key, StringMap& out) const {
        if (const json* v = Find(key)) {
            ObjectReader inner(*v, Path(key));
            out.clear();
            for (const auto& [k, value] : v->items()) {
                if (!value.is_string()) inner.Fail(k, "a string");
                out[k] = value.get<std::string>();
            }
        }
    }

    const json* Find(const char* key) const {
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    std::string Path(std::string_view key) const {
        return m_where.empty() ? std::string(key) : m_where + "." + std::string(key);
    }

    [[noreturn]] void Fail(std::string_view key, const char* what) const {
        std::string name = key.empty() ? m_where : Path(key);
        throw std::runtime_error((name.empty() ? std::string("the document") : "\"" + name + "\"") +
                                 " must be " + what);
    }

  private:
    const json& m_object;
    std::string m_where;
};

CallResult ParseResult(const ObjectReader& reader, const std::string& text) {
    if (text == "ok") return CallResult::kOk;
    if (text == "fail") return CallResult::kFail;
    if (text == "cancel") return CallResult::kCancel;
    reader.Fail("result", "\"ok\", \"fail\" or \"cancel\"");
}

CallRule ParseRule(const json& value, const std::string& where, const std::string& name) {
    ObjectReader r(value, where);
    CallRule rule;
    std::string result = "ok";
    r.String("result", result);
    rule.result = ParseResult(r, result);
    r.Int("code", rule.code);
    r.String("text", rule.text);
    if (rule.result == CallResult::kFail) {
        if (!r.Find("code")) rule.code = 1;
        if (rule.text.empty()) rule.text = name + " failed in the sandbox";
    }
    if (r.Find("delay_ms")) {
        int delay = 0;
        r.Int("delay_ms", delay);
        if (delay < 0) r.Fail("delay_ms", "zero or more");
        rule.delayMs = delay;
    }
    return rule;
}

void ParseAccount(const ObjectReader& r, SandboxConfig::Account& a) {
    r.Flag("is_default", a.isDefault);
    r.Flag("has_user_center", a.hasUserCenter);
    r.Flag("has_service_center", a.hasServiceCenter);
    r.Flag("has_exit_window", a.hasExitWindow);
    r.Bool("signed_in", a.signedIn);
    if (const json* user = r.Find("user")) {
        ObjectReader u(*user, r.Path("user"));
        u.String("name", a.user.name);
        u.String("id", a.user.id);
        u.String("session_id", a.user.sessionId);
        u.String("gender", a.user.gender);
        u.String("locale", a.user.locale);
        u.String("email", a.user.email);
        u.String("profile_image", a.user.profileImage);
        u.String("channel_id", a.user.channelId);
        u.String("channel_name", a.user.channelName);
    }
    r.String("app_id", a.appId);
    r.String("app_key", a.appKey);
    r.Map("other_info", a.otherInfo);
    r.Map("sync_params", a.syncParams);
}

void ParsePurchase(const ObjectReader& r, SandboxConfig::Purchase& p) {
    r.Flag("is_default", p.isDefault);
    r.Map("prices", p.prices);
    r.Map("other_info", p.otherInfo);
}

void ParseDevice(const ObjectReader& r, SandboxConfig::Device& d) {
    r.Flag("has_notch", d.hasNotch);
    r.Int("notch_width", d.notchWidth);
    r.Int("notch_height", d.notchHeight);
    r.String("app_version", d.appVersion);
    r.String("app_build", d.appBuild);
    r.String("obb_path", d.obbPath);
    r.String("android_id", d.androidId);
}

void ParseVoice(const ObjectReader& r, SandboxConfig::Voice& v) {
    r.Flag("is_default", v.isDefault);
    r.Int("member_id", v.memberId);
    r.Int("mic_level", v.micLevel);
    r.String("speech_text", v.speechText);
}

SandboxConfig Parse(const json& doc) {
    SandboxConfig config;
    ObjectReader root(doc, "");
    root.Int("delay_ms", config.delayMs);
    if (config.delayMs < 0) root.Fail("delay_ms", "zero or more");
    root.String("record_file", config.recordFile);
    root.Bool("record_calls", config.recordCalls);
    if (const json* v = root.Find("account")) ParseAccount(ObjectReader(*v, "account"), config.account);
    if (const json* v = root.Find("purchase")) ParsePurchase(ObjectReader(*v, "purchase"), config.purchase);
    if (const json* v = root.Find("device")) ParseDevice(ObjectReader(*v, "device"), config.device);
    if (const json* v = root.Find("voice")) ParseVoice(ObjectReader(*v, "voice"), config.voice);
    if (const json* calls = root.Find("calls")) {
        ObjectReader list(*calls, "calls");
        for (const auto& [name, rule] : calls->items())
            config.calls[name] = ParseRule(rule, list.Path(name), name);
    }
    return config;
}

}  // namespace

CallRule SandboxConfig::Rule(std::string_view entryPoint) const {
    auto it = calls.find(entryPoint);
    return it == calls.end() ? CallRule{} : it->second;
}

int SandboxConfig::DelayMs(std::string_view entryPoint) const {
    return Rule(entryPoint).delayMs.value_or(delayMs);
}

SandboxConfig LoadSandboxConfig(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Parse(json::parse(text.str()));
    } catch (const json::parse_error& e) {
        // The parser's own message quotes the bytes it read; give only the position.
        error = "is not valid JSON (byte " + std::to_string(e.byte) + ")";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return {};
}

}  // namespace kvocore
