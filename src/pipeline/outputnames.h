#pragma once

#include <QString>

#include "result.h"

// Output names of MakeOneVideo. A finished video in the output folder is never overwritten:
// where the name the design gives is taken, the next free name of the same pattern is used,
// and the chosen name is reserved by creating the file exclusively before the encoder starts,
// so that two programs writing into one folder never pick the same name. The encoder's "-y"
// writes over the empty reservation.

// The merge mode's clip and renewed tail in the temporary folder: "Tmp.<type>", "Tmp2.<type>".
QString mergeClipPath(const QString &tmpRoot, const QString &outputType);
QString tailClipPath(const QString &tmpRoot, const QString &outputType);

// The name a video takes on its attempt-th try (0 first): the count formatted "000000" (at
// least six digits) plus attempt; after the audio file, baseName, then baseName "_1", "_2", ...
QString countedOutputName(int videosMade, int attempt, const QString &outputType);
QString audioOutputName(const QString &audioBaseName, int attempt, const QString &outputType);

// Reserves the output path of a video in outputDir (ending with "/"): named after the audio
// file when audioBaseName is not empty, else after the count videosMade. Fails when outputDir
// cannot take a new file.
Result<QString> reserveOutputPath(const QString &outputDir,
                                  const QString &outputType,
                                  int videosMade,
                                  const QString &audioBaseName);

// Removes a reserved output whose encoder run failed, with whatever the encoder left in it.
void releaseOutputReservation(const QString &path);
