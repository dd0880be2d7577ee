// Where the promotion server and the privacy policy page are. Both are
// settings of the run (command line, environment), not fixed in code.
#pragma once

#include <string>

namespace promo {

// The server's address without a trailing '/', "" when there is none.
const std::string& serverAddress();
void setServerAddress(const std::string& address);
// The privacy policy page (by default the server's "/privacy/").
std::string privacyPolicyAddress();
void setPrivacyPolicyAddress(const std::string& address);

} // namespace promo
