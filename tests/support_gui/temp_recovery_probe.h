#pragma once
// What tests of the recovery tool read that no widget shows: the records of
// its last scan, with the names and methods it gave them.

#include "ui/services/temp_recovery_tool.h"

#include <vector>

class TempRecoveryProbe {
public:
    static const std::vector<TempRenameRecord> &items(const TempRenameRecoveryDialog &dialog) { return dialog.items; }
};
