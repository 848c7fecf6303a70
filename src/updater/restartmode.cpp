#include "restartmode.h"

#include <cstdio>

#include <QStringList>

#include "platform/installfolder.h"
#include "platform/processes.h"
#include "platform/pump.h"
#include "platform/shellstart.h"

using namespace Qt::StringLiterals;

int KillAndRestartMode(const QString &line, const QString &ownFileName)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 2) {
        std::fprintf(stderr, "kill-and-restart mode: the line needs two TAB-separated fields\n");
        return 2;
    }
    const QString program = fields.at(1);
    for (int i = 0; i < 3; ++i)
        (void)KillProcessByName(program);
    WaitSeconds(1);
    (void)shellOpen(program, u"DoFails"_s, installFolder());
    (void)KillProcessByName(ownFileName);
    return 0;
}
