#pragma once

#include "savedbills.h"

#include <QString>
#include <optional>

class TDemoDM;

// What a draft kept at closing holds beside its lines: the paid amount and the
// note typed on the page (a line carries neither), and, for a draft copied
// from a saved bill and changed since, that bill's number and the version it
// had when it was copied, so its save is refused when the bill has changed or
// is gone meanwhile. One row (x_djblb), the workstation's own on a server.
struct KeptDraft {
    QString billNumber; // the draft's bill
    QString paid; // "已付款金额" as typed
    QString note; // "备注"
    std::optional<SavedBills::Origin> origin;

    // Replaces the kept row.
    static void store(TDemoDM &dm, const KeptDraft &kept);
    // The kept row, nothing when there is none.
    static std::optional<KeptDraft> load(TDemoDM &dm);
    // Removes the kept row; a database without one is not written.
    static void forget(TDemoDM &dm);
};
