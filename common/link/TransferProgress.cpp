/*
 * Holds the one registered transfer progress as a plain pointer it does not own.
 */
#include "TransferProgress.h"

namespace {
TTransferProgress* registered = nullptr;
}

TTransferProgress* TransferProgress() { return registered; }

void SetTransferProgress(TTransferProgress* Progress) { registered = Progress; }
