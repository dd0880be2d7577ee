/*
 * Keeps the two addresses in function-local statics, so they exist from first use; the privacy
 * page is derived from the server unless set.
 */
#include "promo/PromoConfig.h"

namespace promo {

namespace {
std::string& server() {
  static std::string s;
  return s;
}
std::string& privacy() {
  static std::string s;
  return s;
}
} // namespace

const std::string& serverAddress() {
  return server();
}

void setServerAddress(const std::string& address) {
  // Trailing slashes go because paths that begin with '/' are appended.
  std::string a = address;
  while (!a.empty() && a.back() == '/') a.pop_back();
  server() = a;
}

std::string privacyPolicyAddress() {
  if (!privacy().empty()) return privacy();
  if (server().empty()) return "";
  return server() + "/privacy/";
}

void setPrivacyPolicyAddress(const std::string& address) {
  privacy() = address;
}

} // namespace promo
