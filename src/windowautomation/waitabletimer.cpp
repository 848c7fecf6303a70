#include "waitabletimer.h"

#include "platform/pump.h"

void clsWaitableTimer::WAIT(int MilliSeconds)
{
    waitMilliseconds(MilliSeconds);
}
