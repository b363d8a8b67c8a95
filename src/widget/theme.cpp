#include "widget/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>

namespace orvo {
namespace {

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

ColorScheme makeLightScheme() {
    ColorScheme scheme;
    scheme.dark = false;
    scheme.primary = argb(0xFF0E153F);
    scheme.onPrimary = Qt::white;
    scheme.secondary = argb(0xFF29439A);
    scheme.onSecondary = Qt::white;
    scheme.tertiary = argb(0xFF597EF7);
    scheme.error = argb(0xFFBE4344);
    scheme.onError = Qt::white;
    scheme.background = argb(0xFFE9ECF0);
    scheme.onBackground = argb(0xFF131312);
    scheme.surface = argb(0xFFFCFAF6);
    scheme.onSurface = argb(0xFF090909);
    scheme.surfaceVariant = argb(0xFFFAF6ED);
    scheme.outline = argb(0xFF62625C);
    scheme.inverseSurface = argb(0xFF181511);
    scheme.onInverseSurface = argb(0xFFF5F5F5);
    scheme.titleBar = scheme.primary;
    scheme.onTitleBar = scheme.onPrimary;
    return scheme;
}

// The toolkit's standard dark look, without the light theme's colour scheme.
ColorScheme makeDarkScheme() {
    ColorScheme scheme;
    scheme.dark = true;
    scheme.primary = argb(0xFF90CAF9);
    scheme.onPrimary = Qt::black;
    scheme.secondary = argb(0xFF64FFDA);
    scheme.onSecondary = Qt::black;
    scheme.tertiary = argb(0xFF64FFDA);
    scheme.error = argb(0xFFCF6679);
    scheme.onError = Qt::black;
    scheme.background = argb(0xFF303030);
    scheme.onBackground = Qt::white;
    scheme.surface = argb(0xFF424242);
    scheme.onSurface = Qt::white;
    scheme.surfaceVariant = argb(0xFF424242);
    scheme.outline = argb(0xFF9E9E9E);
    scheme.inverseSurface = argb(0xFFF5F5F5);
    scheme.onInverseSurface = argb(0xFF212121);
    scheme.titleBar = argb(0xFF212121);
    scheme.onTitleBar = Qt::white;
    return scheme;
}

const ColorScheme* current = nullptr;

}  // namespace

const ColorScheme& lightColorScheme() {
    static const ColorScheme scheme = makeLightScheme();
    return scheme;
}

const ColorScheme& darkColorScheme() {
    static const ColorScheme scheme = makeDarkScheme();
    return scheme;
}

const ColorScheme& colorScheme() {
    return current != nullptr ? *current : lightColorScheme();
}

QFont lightThemeFont() {
    QFont font;
    font.setFamilies({QStringLiteral("KoPubWorld Dotum"), QStringLiteral("Noto Sans CJK KR"),
                      QStringLiteral("Malgun Gothic")});
    font.setPixelSize(kBodyText);
    return font;
}

QPalette paletteFor(const ColorScheme& scheme) {
    QPalette palette;
    palette.setColor(QPalette::Window, scheme.background);
    palette.setColor(QPalette::WindowText, scheme.onBackground);
    palette.setColor(QPalette::Base, scheme.surface);
    palette.setColor(QPalette::AlternateBase, scheme.surfaceVariant);
    palette.setColor(QPalette::Text, scheme.onSurface);
    palette.setColor(QPalette::Button, scheme.surface);
    palette.setColor(QPalette::ButtonText, scheme.onSurface);
    palette.setColor(QPalette::BrightText, scheme.onError);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::ToolTipBase, scheme.inverseSurface);
    palette.setColor(QPalette::ToolTipText, scheme.onInverseSurface);
    palette.setColor(QPalette::PlaceholderText, scheme.outline);
    palette.setColor(QPalette::Link, scheme.tertiary);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Mid, scheme.outline);
    palette.setColor(QPalette::Disabled, QPalette::Text, scheme.outline);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, scheme.outline);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, scheme.outline);
    return palette;
}

void applyTheme(QApplication& application, bool dark) {
    // One style on every platform, so that the palette decides the look.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark) {
        current = &darkColorScheme();
        application.setPalette(paletteFor(darkColorScheme()));
        QFont standard = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        standard.setPixelSize(kBodyText);
        application.setFont(standard);
    } else {
        current = &lightColorScheme();
        application.setPalette(paletteFor(lightColorScheme()));
        application.setFont(lightThemeFont());
    }
}

QFont themeFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace orvo
