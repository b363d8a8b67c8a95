/*
 * Saves a picture in the format that its file name's suffix implies and prints the outcome with
 * the path.
 */
#include "app/screenshot_file.h"

#include <cstdio>

namespace orvo {

bool saveScreenshot(const QPixmap& picture, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    const bool saved = picture.save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

}  // namespace orvo
