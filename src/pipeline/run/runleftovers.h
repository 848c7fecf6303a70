#pragma once

#include <functional>

#include <QString>

// What a run may leave behind when it ends or the window closes: the workers, their encoder
// copies and the 64-bit encoders go through end (each name once per worker number, since an end
// by name ends one process a call), then the copies and the stop file are deleted from dataDir
// (nothing is deleted when dataDir is empty).
void endRunLeftovers(const QString &dataDir, const std::function<void(const QString &)> &end);
