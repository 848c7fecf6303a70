#pragma once

#include <functional>

// The next pseudo-random number r of a generator, 0 <= r < 1.
using RandomValues = std::function<float()>;

// A position in a list of n entries: n times the next number, rounded half to even, and n - 1
// at the most. The first entry comes half as often as a middle one, the last one and a half
// times as often. An empty list gives -1, a position that no list has.
int RandomListIndex(int n, const RandomValues &random);

// A generator seeded from the time of day; every video makes a fresh one.
RandomValues timeOfDayRandom();
