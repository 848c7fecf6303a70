#include "waitabletimer.h"

#include "pump.h"

void clsWaitableTimer::WAIT(int MilliSeconds)
{
    waitMilliseconds(MilliSeconds);
}
