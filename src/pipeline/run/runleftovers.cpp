#include "runleftovers.h"

#include <QFile>

#include "pipeline/sharednames.h"

void endRunLeftovers(const QString &dataDir, const std::function<void(const QString &)> &end)
{
    // The tenth copy's name does not begin with "Quorvel1.exe", so each number takes a turn.
    for (int k = 1; k <= MAX_WORKERS; ++k) {
        const QString copy = workerEncoderName(k);
        if (end)
            end(copy);
        if (!dataDir.isEmpty())
            (void)QFile::remove(dataDir + copy);
        if (end) {
            end(WORKER_PROGRAM_NAME);
            end(ENCODER64_NAME);
        }
    }
    if (!dataDir.isEmpty())
        (void)QFile::remove(dataDir + STOP_FILE_NAME);
}
