/*
 * Turns stop requests into a flag that the program polls through stopSignalled once
 * installStopSignals has run.
 */
#include "stopsignals.h"

#include <csignal>
#include <initializer_list>

#include <signal.h>

namespace {

// The type the C++ standard lets a signal handler write. Nothing resets it, so one request stays
// in force until the program ends.
volatile std::sig_atomic_t g_stopSignalled = 0;

void noteStop(int)
{
    g_stopSignalled = 1;
}

} // namespace

void installStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = noteStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : { SIGTERM, SIGINT })
        (void)::sigaction(signal, &action, nullptr);
    // A program started with these ignored (nohup) was asked to outlive its terminal.
    for (const int signal : { SIGHUP, SIGQUIT }) {
        struct sigaction before
        {
        };
        // With no new action given, this call only reads the present one.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            (void)::sigaction(signal, &action, nullptr);
    }
}

bool stopSignalled()
{
    return g_stopSignalled != 0;
}
