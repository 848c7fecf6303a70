#include "updater/restartmode.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/installfolder.h"
#include "platform/processes.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

// Names unique to this test run, out of reach of other tests' kills by name.
QString uniqueName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QCoreApplication::applicationPid())
        + u".exe"_s;
}

TEST(KillAndRestart, EndsThreeCopiesThenStartsTheProgramWithDoFails)
{
    QTemporaryDir dir;
    setInstallFolder(dir.path());
    const QString name = uniqueName("rk");
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QList<QProcess *> copies;
    for (int i = 0; i < 3; ++i) {
        copies.append(new QProcess);
        copies.last()->start(program, { u"600"_s });
        ASSERT_TRUE(copies.last()->waitForStarted());
    }
    // The restarted program: a recorder under the same name, in place once the copies run.
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STARTRECORDER_PATH), program));
    const QString record = dir.filePath(u"start.json"_s);
    qputenv("STARTRECORDER_OUTPUT", record.toUtf8());

    EXPECT_EQ(KillAndRestartMode(u"DoFails\t"_s + name, uniqueName("own")), 0);
    for (QProcess *p : copies) {
        // The mode's waits let events run: a process may be known as ended already.
        EXPECT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(5000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
        delete p;
    }
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    const QJsonObject started = QJsonDocument::fromJson(contents(record)).object();
    EXPECT_EQ(started.value(u"arguments"_s).toArray(), QJsonArray { u"DoFails"_s });
    EXPECT_EQ(started.value(u"workingFolder"_s).toString(), dir.path());
    setInstallFolder(QString());
    qunsetenv("STARTRECORDER_OUTPUT");
}

TEST(KillAndRestart, ALineWithoutAProgramEndsNothing)
{
    EXPECT_EQ(KillAndRestartMode(u"DoFails"_s, uniqueName("own")), 2);
}

} // namespace
