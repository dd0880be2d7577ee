// The promotion server's rule files: whatever bytes arrive, the parsers and the
// checks applied to what they find never read out of range, and every address
// the game would open or fetch passed its check.
#include "promo/promo_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkId(const std::string& id) {
  std::string store = promo::storeAddressFor(id);
  // Only a well-formed id makes a store address, and it is the id itself.
  if (store.empty() != !promo::isWellFormedAppId(id)) std::abort();
  if (!store.empty() && store != "market://details?id=" + id) std::abort();
}

void checkUrl(const std::string& url) {
  if (promo::isFetchableImageUrl(url) && url.size() > promo::kMaxImageUrlLength) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
#if defined(FUZZ_START_RULES)
  promo::StartRules r = promo::parseStartRules(text);
  if (r.fields.size() > promo::kMaxRuleFields || r.values.size() != r.fields.size()) std::abort();
  if (r.fieldCount < r.fields.size()) std::abort();
  for (auto& id : r.newAppIds) checkId(id);
  checkId(r.adId);
  checkUrl(r.newAppsImageUrl);
  checkUrl(r.adImageUrl);
#else
  promo::ExitRules r = promo::parseExitRules(text);
  if (r.tokens.size() > promo::kMaxRuleFields || r.tokenCount < r.tokens.size()) std::abort();
  for (auto& id : r.ids) checkId(id);
  checkUrl(r.imageUrl);
#endif
  return 0;
}
