#pragma once

#include <QString>

// The update mode: unpacks the archive named by the line over the updater's folder (the install
// folder) with the registered unpacker, from a private copy checked against its signature
// ("<archive>.sig"), and restarts the program when asked. Talks to the user through message
// boxes. Returns the exit status: 0 when there was nothing to do or the update succeeded, 1 when
// it did not.
int UpdateMode(const QString &line);

// How long the update waits for the unpacker it started: at least this, so that the update takes
// the time users know it takes, and at most the limit, after which the unpacker is asked to stop
// (SIGTERM), given the grace to put back what it replaced, and only then ended (SIGKILL); the
// update then counts as failed unless it ended with 0 meanwhile (it was placing its last names,
// which it finishes). The environment variables MOVARIN_TEST_UNPACK_MIN_WAIT_MS,
// MOVARIN_TEST_UNPACK_MAX_WAIT_MS and MOVARIN_TEST_UNPACK_STOP_GRACE_MS, which only tests set,
// replace them.
inline constexpr int UNPACK_MIN_WAIT_MS = 12000;
inline constexpr int UNPACK_MAX_WAIT_MS = 10 * 60 * 1000;
inline constexpr int UNPACK_STOP_GRACE_MS = 60 * 1000;
