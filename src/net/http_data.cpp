/*
 * Builds up the parts of one HTTP request and decides which address a repeated attempt uses. Post
 * members collect in jsonData and query pairs in m_getSB, while m_urlIndex and m_restRetryCount
 * record how far the candidates are used.
 */
#include "net/http_data.h"

#include <cctype>

namespace host {

HttpData::HttpData(std::string url) {
    m_urlList.push_back(std::move(url));
}

void HttpData::SetMethod(std::string_view method) {
    m_method.assign(method);
    for (char& c : m_method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void HttpData::SetRetryCount(int count) {
    m_maxRetryCount = count;
    m_restRetryCount = count;
}

void HttpData::AddCandidateUrl(std::string url) {
    m_urlList.push_back(std::move(url));
}

HttpData::Json& HttpData::ObjectMember(Json& parent, const std::string& key) {
    if (!parent.is_object()) parent = Json::object();
    // The reference points into parent and holds until another member is added there, so callers
    // use it at once.
    Json& member = parent[key];
    if (!member.is_object()) member = Json::object();
    return member;
}

void HttpData::AddPostData(const std::string& key, const std::string& value) {
    if (!jsonData.is_object()) jsonData = Json::object();
    jsonData[key] = value;
}

void HttpData::AddPostData(const std::string& key1, const std::string& key2, const std::string& value) {
    ObjectMember(jsonData, key1)[key2] = value;
}

void HttpData::AddPostData(const std::string& key1, const std::string& key2, const std::string& key3,
                           const std::string& value) {
    ObjectMember(ObjectMember(jsonData, key1), key2)[key3] = value;
}

std::string HttpData::body() const {
    if (!jsonData.is_object() || jsonData.empty()) return "";
    // The replace handler matters: with the default one dump throws on invalid UTF-8.
    return jsonData.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void HttpData::AddGetData(const std::string& key, const std::string& value) {
    m_getSB += m_getSB.empty() ? "?" : "&";
    m_getSB += key;
    m_getSB += "=";
    m_getSB += UrlEncode(value);
}

bool HttpData::CheckRetryUrl() {
    // With 2 retries and two addresses the counter goes 2, 1, 0, -1; at -1 the second address
    // starts again at 2, which makes six attempts in all. On the last address the counter stays
    // below zero, which candidatesUsedUp reads.
    if (--m_restRetryCount >= 0) return true;
    if (m_urlIndex + 1 >= static_cast<int>(m_urlList.size())) return false;
    ++m_urlIndex;
    m_restRetryCount = m_maxRetryCount;
    return true;
}

void HttpData::RestartCandidates() {
    m_urlIndex = 0;
    m_restRetryCount = m_maxRetryCount;
}

std::string HttpData::UrlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() * 3);
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        // High digit first: '/' is 0x2f and becomes "%2f".
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    }
    return out;
}

}  // namespace host
