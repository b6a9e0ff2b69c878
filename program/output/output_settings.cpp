/*
 * Holds one process-wide OutputSettings, built from the built-in texts on first use, which
 * GetOutputSettings reads. ScopedOutputSettings saves it on construction, puts its own in force
 * and restores the saved set on destruction, so nested scopes must end in reverse order.
 */
#include "program/output/output_settings.h"

#include <utility>

#include "platform/runtime/text.h"

namespace quorvell {

namespace {

OutputSettings& Current() {
  static OutputSettings settings{
      "Quorvell – Forderungsberechnung für Kanzleien und Inkassounternehmen"_a,
      "Quorvell",
      "Forderungsaufstellung, Forderungsberechnung, Zinsberechnung, Basiszinssatz, Verrechnung, § 367 BGB, § 497 BGB, Inkasso"_a,
      "Forderungsaufstellung mit Zinsen, Kosten und Verrechnung der Zahlungen, berechnet mit Quorvell"_a,
      "",
  };
  return settings;
}

}  // namespace

const OutputSettings& GetOutputSettings() { return Current(); }

// Current() is moved into previous_ before the new settings are assigned; the assignment gives the
// moved-from object a defined value again.
ScopedOutputSettings::ScopedOutputSettings(OutputSettings settings) : previous_(std::move(Current())) {
  Current() = std::move(settings);
}

ScopedOutputSettings::~ScopedOutputSettings() { Current() = std::move(previous_); }

}  // namespace quorvell
