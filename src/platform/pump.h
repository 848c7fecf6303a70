#pragma once

#include <functional>

// Waits that keep the program's one thread serving its events. None of them spins a core: they
// let the event loop sleep between looks at the clock.

// Lets pending events run once.
void pumpEvents();

// Runs a local event loop for ms milliseconds; ms <= 0 lets pending events run once.
void waitMilliseconds(int ms);

// Waits until the time of day lies more than seconds after the start, or until the time of day
// is earlier than at the start (the clock passed midnight), letting events run meanwhile. A
// negative number returns at once without running any event; 0 returns once the clock moves on.
void WaitSeconds(double seconds);

// Seconds since local midnight with their fraction, as WaitSeconds reads it.
double timeOfDay();
// Replaces the clock that WaitSeconds reads; an empty function restores the system clock.
void setTimeOfDayClock(std::function<double()> clock);
