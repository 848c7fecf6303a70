#pragma once

#include <functional>

#include "unpacker/extraction.h"

// The environment hook MOVARIN_TEST_UNPACK_HOLD, "entry:<n>" or "rename:<n>", holds a run at
// that step (ExtractionStep::EntryTaken or NamePlaced, with that n): the unpacker writes
// "held at <value>" on standard error and waits until a byte, or the end, comes on its standard
// input. Tests hold a run so to act at a known step (rename a folder away, send a signal, make a
// folder read-only) instead of racing it. Unset or not of that form, nothing is held.
std::function<void(ExtractionStep step, int n)> holdFromEnvironment();
