#pragma once
// The result of one HTTP request as its callback receives it.
#include <string>

namespace host {

struct HTTPResponse {
    std::string responseStr;  // the answer text; "" when there is none
    std::string error;        // empty on success, otherwise "error: " and the cause
    std::string Url;          // the candidate address that produced this result

    const std::string& GetResponseText() const { return responseStr; }
    const std::string& Error() const { return error; }
};

}  // namespace host
