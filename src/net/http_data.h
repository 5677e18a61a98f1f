#pragma once
// One HTTP request as the caller sets it up: candidate addresses tried in turn with a number of retries each,
// the method, a JSON body for POST or a query string for other methods, the content type and the
// time-out. A plain value; HTTPRequest keeps its own copy and moves through the candidates in it.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class HttpData {
  public:
    explicit HttpData(std::string url);

    // Stored in upper case; IsPost is true exactly for "POST". Empty until set.
    void SetMethod(std::string_view method);
    const std::string& method() const { return m_method; }
    bool IsPost() const { return m_method == "POST"; }

    // Milliseconds; also the source of the write time-out (whole seconds of it).
    int timeout() const { return m_timeout; }
    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    const std::string& contentType() const { return m_contentType; }
    void SetContentType(std::string contentType) { m_contentType = std::move(contentType); }

    // Retries of each candidate after its first attempt; sets the maximum and the retries left.
    void SetRetryCount(int count);
    int maxRetryCount() const { return m_maxRetryCount; }
    int restRetryCount() const { return m_restRetryCount; }

    void AddCandidateUrl(std::string url);
    const std::vector<std::string>& urlList() const { return m_urlList; }
    int urlIndex() const { return m_urlIndex; }
    const std::string& GetCurUrl() const { return m_urlList[static_cast<size_t>(m_urlIndex)]; }

    // Body member `key` = `value`; with two or three keys, members of nested objects (created when
    // missing, and replacing a member of the same name that is not an object).
    void AddPostData(const std::string& key, const std::string& value);
    void AddPostData(const std::string& key1, const std::string& key2, const std::string& value);
    void AddPostData(const std::string& key1, const std::string& key2, const std::string& key3,
                     const std::string& value);
    // The body as JSON text, or "" when no member was added. Invalid UTF-8 in values becomes U+FFFD.
    std::string body() const;

    // Appends "?" (first pair) or "&", then key "=" UrlEncode(value). The key is written as it is.
    void AddGetData(const std::string& key, const std::string& value);
    const std::string& GetSB() const { return m_getSB; }

    // After a failed attempt: true to try again, with the same candidate while it has retries left, else
    // with the next one (all its retries restored); false when the last candidate is used up.
    bool CheckRetryUrl();
    // True after CheckRetryUrl gave up.
    bool candidatesUsedUp() const { return m_restRetryCount < 0; }
    // Back to the first candidate with all its retries.
    void RestartCandidates();

    // Every byte as "%" and two lower-case hexadecimal digits, letters and digits included.
    static std::string UrlEncode(std::string_view value);

  private:
    using Json = nlohmann::ordered_json;
    // The object member `key` of `parent`, made an object when it is not one.
    static Json& ObjectMember(Json& parent, const std::string& key);

    int m_timeout = 5000;
    std::string m_contentType = "application/json;charset=UTF-8";
    int m_maxRetryCount = 2;
    int m_restRetryCount = 2;
    std::string m_method;
    Json jsonData;
    std::string m_getSB;
    int m_urlIndex = 0;
    std::vector<std::string> m_urlList;
};

}  // namespace host
