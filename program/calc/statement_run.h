#pragma once
// The calculation run: every posting of the claim file, in posting-date
// order, becomes rows of the statement table, with the calculation's own
// rows around them (interest, balance before each payment, allocation, new
// balance, use of an earlier overpayment, final balance), and the three
// results go to the application object: the total claim GBETRAG, one day's
// interest after the calculation date TZINSEN and the overpayment no claim
// took UBETRAG.
//
// The three work areas must be open (FOBE_OPEN). The results are reset to
// 0, and the application object's CALCCOMPLETE to false, when a run starts;
// CALCCOMPLETE becomes true only when the run reaches its end, so that a
// cancelled or failed run never leaves the figures of an earlier run (of
// perhaps another claim file) to be printed.
//
// Amounts are exact (money.h). The run's cost follows the rows it writes:
// it keeps the claim items and payment rows with running totals instead of
// walking the table again at every balance, allocation and credit.

#include <cstdint>

#include "platform/runtime/date.h"

namespace quorvell {

// The run. details: detail texts for claim items and the date line of
// interest rows; globalMethod: the day-count method 0 to 4 (0: each
// posting's own); globalOrder: the allocation order 0 to 2 (0: each
// payment's own); calcDate: the date of the final balance.
//
// A failure reported through ERRORMSG ends the run at its recovery point:
// the rows written stay, no final balance is written. Cancelling the
// progress box ends it the same way without the error flag. A claim file
// without records ends it at once, without a box.
void TM_REBGDA(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder, platform::runtime::Date calcDate);

// One day's interest after the calculation date (TZINSEN) over exactly the
// claim items the final balance charges: from the start it gave them (an
// item without one bears none), until their ZBIS; 0 unless the statement
// table ends in a final balance.
void TM_RETAGZINS(std::uint8_t globalMethod, platform::runtime::Date calcDate);
// The total of the final balance's five columns (GBETRAG); 0 without one.
void TM_REGESFOR();
// The rests of all payment rows (UBETRAG).
void TM_REUBETRAG();

}  // namespace quorvell
