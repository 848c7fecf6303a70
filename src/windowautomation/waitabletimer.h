#pragma once

// A pause that sleeps in the event loop until its deadline: events that come meanwhile run at
// once and neither shorten nor lengthen it (beyond the time their handlers take).
class clsWaitableTimer
{
public:
    // Returns after MilliSeconds; 0 or less lets pending events run once and returns. Without an
    // application object there is no event loop to serve: the thread then sleeps the whole time.
    void WAIT(int MilliSeconds);
};
