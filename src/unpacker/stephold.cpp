#include "stephold.h"

#include <cstdio>

#include <unistd.h>

#include <QByteArray>

std::function<void(ExtractionStep, int)> holdFromEnvironment()
{
    const QByteArray hold = qgetenv("MOVARIN_TEST_UNPACK_HOLD");
    const qsizetype colon = hold.indexOf(':');
    const QByteArray kind = hold.left(colon);
    bool isNumber = false;
    const int at = hold.mid(colon + 1).toInt(&isNumber);
    if (colon < 0 || !isNumber || (kind != "entry" && kind != "rename"))
        return {};
    const ExtractionStep held
        = kind == "entry" ? ExtractionStep::EntryTaken : ExtractionStep::NamePlaced;
    return [held, at, hold](ExtractionStep step, int n) {
        if (step != held || n != at)
            return;
        std::fprintf(stderr, "held at %s\n", hold.constData());
        std::fflush(stderr);
        char released = 0;
        (void)::read(STDIN_FILENO, &released, 1); // a byte, the end or an error all release it
    };
}
