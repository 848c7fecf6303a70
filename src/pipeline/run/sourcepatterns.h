#pragma once

#include <QString>

// The file lists' patterns: pictures (File1, File2) and dubbing audio (File3), the same in the
// main window and in the worker.
inline const QString PICTURE_PATTERNS
    = QStringLiteral("*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.bmp;*.gif");
inline const QString AUDIO_PATTERNS = QStringLiteral("*.mp3;*.mp2;*.wma;*.mid;*.wav;*.m4a;*.acc");
