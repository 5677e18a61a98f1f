/*
 * Defines the mutable record that carries a failure to script callbacks, with the constants that
 * classify it. An Error pairs a domain with a bridge code, the library's own code and a text.
 * ErrorPtr shares one record between its holders, so a setter called through one of them changes
 * what the others read.
 */
#pragma once
// The SDK bridge's error record, handed to the scripts' callbacks (null means success), and the tables
// of error domains and codes.
#include <memory>
#include <string>

namespace Kvo {

class Error {
  public:
    // A default record holds zeros and an empty text; success is still told by a null pointer, not
    // by zero codes.
    Error() = default;
    Error(int domain, int code, int nativeCode, std::string description)
        : m_domain(domain), m_code(code), m_nativeCode(nativeCode), m_description(std::move(description)) {}

    int Domain() const { return m_domain; }
    void SetDomain(int domain) { m_domain = domain; }
    // The bridge's own code.
    int Code() const { return m_code; }
    void SetCode(int code) { m_code = code; }
    // The library's code.
    int NativeCode() const { return m_nativeCode; }
    void SetNativeCode(int nativeCode) { m_nativeCode = nativeCode; }
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }

  private:
    int m_domain = 0;
    int m_code = 0;
    int m_nativeCode = 0;
    std::string m_description;
};

using ErrorPtr = std::shared_ptr<Error>;

// Domains are negative and 1000 apart.
struct ErrorDomain {
    static constexpr int Http = -1000;
    static constexpr int Unzip = -2000;
    static constexpr int Update = -3000;
    static constexpr int RPC = -4000;
    static constexpr int SDK = -5000;
    static constexpr int File = -6000;
    static constexpr int APK = -7000;
};

// These values overlap the domains: -1000 is both HttpBadUrl and ErrorDomain::Http, and -5000 is
// both SDKAccountLoignFailed and ErrorDomain::SDK. A number therefore means something only
// together with the field it came from.
struct ErrorHttpCode {
    static constexpr int HttpBadUrl = -1000;
    static constexpr int HttpTimeout = -1001;
    static constexpr int HttpUnsupportURL = -1002;
    static constexpr int HttpCannotFindHost = -1003;
    static constexpr int HttpCannotConnectToHost = -1004;
    static constexpr int HttpNetworkConnectionLost = -1005;
    static constexpr int HttpDNSLookupFailed = -1006;
    static constexpr int HttpCannotParseResponse = -1017;
    static constexpr int HttpSecureConnectionFailed = -1200;
    static constexpr int HttpServerCertificateUntrusted = -1202;
    static constexpr int HttpOtherError = -1999;
    static constexpr int SDKAccountLoignFailed = -5000;
    static constexpr int SDKAccountBindingFailed = -5001;
    static constexpr int SDKPurchaseFailed = -5002;
};

}  // namespace Kvo
