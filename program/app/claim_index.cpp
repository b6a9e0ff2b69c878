/*
 * Opens a claim file's index as the server's controlling order, building it when asked or missing,
 * and tries again while another station holds it alone; every failure becomes a German reason for
 * the clerk, and an empty string means the index is open.
 */
#include "program/app/claim_index.h"

#include "library/data/db_shell_server.h"
#include "library/data/work_area_functions.h"
#include "platform/dbf/dbf_error.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/calc/claim_layout.h"

namespace quorvell {

namespace rt = platform::runtime;
using rt::Value;

std::string OpenClaimIndex(platform::data::DBSERVER& server, const std::string& base, bool anew, bool* answered) {
  if (answered != nullptr) *answered = false;
  const std::string file = tessaral::IndexFileOf(base);
  const std::string key(kClaimIndexKey);
  try {
    // Up to 21 attempts, 100 ms apart, which is about two seconds of waiting; only a network error
    // leads to another attempt.
    for (int attempt = 1; attempt <= kClaimIndexAttempts; ++attempt) {
      if (attempt > 1) rt::SleepMilliseconds(100);
      bool open = false;
      if (anew || !platform::os::FileExists(file)) {
        open = server.CreateIndex(Value(file), Value(key), tessaral::FieldKeyBlock(key));
        // Another station keeps the index: it is opened as it keeps it.
        if (!open && rt::NetErr()) open = server.SetIndex(Value(file));
      } else {
        open = server.SetIndex(Value(file));
      }
      if (open) return {};
      // A failure without a network error ends the attempts at once and, like 21 network errors in
      // a row, gets the message below.
      if (!rt::NetErr()) break;
    }
  } catch (const rt::RuntimeError& error) {
    // A thrown run-time error ends the attempts at once; answered is set only for a refusal whose
    // wait the clerk stopped.
    const auto* refusal = dynamic_cast<const platform::dbf::RefusedError*>(&error);
    if (answered != nullptr) *answered = refusal != nullptr && refusal->answered();
    return error.what();
  }
  return "Die Indexdatei " + file +
         " wird an einem anderen Arbeitsplatz allein verwendet; ohne sie kann die Forderungsdatei nicht bearbeitet werden.";
}

}  // namespace quorvell
