#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QApplication;

namespace orvo {

// The colours the screens use by role.
struct ColorScheme {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor outline;
    QColor inverseSurface;
    QColor onInverseSurface;
    // The title bars of the screens and popups, and their text.
    QColor titleBar;
    QColor onTitleBar;
};

const ColorScheme& lightColorScheme();
const ColorScheme& darkColorScheme();

// The theme in use; the light one until applyTheme chooses.
const ColorScheme& colorScheme();

// The light theme's font: "KoPubWorld Dotum", falling back to a Korean font that is present.
QFont lightThemeFont();
QPalette paletteFor(const ColorScheme& scheme);

// Sets the style, palette and font of the whole application.
void applyTheme(QApplication& application, bool dark);

// Type sizes, in pixels, of the title styles the screens name.
inline constexpr int kTitleLarge = 20;
inline constexpr int kTitleMedium = 16;
inline constexpr int kTitleSmall = 14;
inline constexpr int kBodyText = 14;

// A font of the theme at a pixel size, optionally bold or medium weight.
QFont themeFont(int pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace orvo
