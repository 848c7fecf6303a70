#pragma once

// Has the allocator hand large blocks (pictures, frames, files read whole) back to the system as
// soon as they are freed, instead of keeping them in per-thread pools, so that the program's
// memory follows what it holds whatever the number of threads that drew pictures. Called once at
// the start of a program that draws pictures on several threads.
void returnLargeBlocksAtOnce();
