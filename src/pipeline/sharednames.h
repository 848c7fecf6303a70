#pragma once

#include <QString>

// The names by which the main program and the workers find each other's files and processes.

// The temporary folder directly below RunEnvironment::tmpRoot.
inline const QString TMP_FOLDER_NAME = QStringLiteral("MvrTmp");
// The stop file in the data folder: every worker ends after its video when it finds it.
inline const QString STOP_FILE_NAME = QStringLiteral("Abrt.txt");
// The worker program of the install folder.
inline const QString WORKER_PROGRAM_NAME = QStringLiteral("Sevrant.exe");
// The 64-bit encoder of the install folder, which the merge mode and the workers' copies use.
inline const QString ENCODER64_NAME = QStringLiteral("Quorvel64.exe");
// Workers are numbered 1 to MAX_WORKERS.
constexpr int MAX_WORKERS = 10;

// Worker k's own copy of the encoder in the data folder: "Quorvel<k>.exe".
inline QString workerEncoderName(int workerNo)
{
    return QStringLiteral("Quorvel%1.exe").arg(workerNo);
}
