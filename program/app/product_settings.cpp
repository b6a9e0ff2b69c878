#include "program/app/product_settings.h"

#include <utility>

#include "library/dialogs/contact_version.h"

namespace quorvell {
namespace {

ProductSettings& Current() {
  static ProductSettings settings{
      "https://get.adobe.com/de/reader/",
      tessaral::Contact().name,
      tessaral::Contact().mailAndWeb,
      2004,
  };
  return settings;
}

}  // namespace

const ProductSettings& GetProductSettings() { return Current(); }

ScopedProductSettings::ScopedProductSettings(ProductSettings settings) : previous_(std::move(Current())) {
  Current() = std::move(settings);
}

ScopedProductSettings::~ScopedProductSettings() { Current() = std::move(previous_); }

}  // namespace quorvell
