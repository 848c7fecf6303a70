#pragma once

// Ends the program at once with exit status 0: no window's closing handler, no destructor and no
// exit routine runs. Files and locks the program holds stay where they are; a lock of an ended
// program counts as free at the next start (QLockFile looks whether its holder still runs).
[[noreturn]] void endProgramAtOnce();
