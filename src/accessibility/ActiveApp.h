#pragma once

#include "platform/AXTypes.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

struct RunningApplication;

// What the prompt panel and the autocomplete show of the frontmost application.
struct FrontmostApplicationInfo
{
    std::optional<QString> localizedName;
    std::optional<QString> windowTitle;
    std::optional<QImage> icon;
};

// The frontmost application: its name, focused window title and icon; its selected text; insertion of
// text into its focused field by pasting.
class ActiveApp
{
public:
    static ActiveApp& shared();

    // Applications that get "AXManualAccessibility" switched on (exact localized names).
    static inline const QStringList manualAccessibilityAppNames{
        QStringLiteral("Code"),
        QStringLiteral("Cursor"),
        QStringLiteral("Slack"),
        QStringLiteral("Arc"),
        QStringLiteral("Spark Desktop"),
        QStringLiteral("Brave Browser"),
        QStringLiteral("Google Chrome"),
        QStringLiteral("Safari"),
        QStringLiteral("Microsoft Edge"),
        QStringLiteral("Firefox"),
        QStringLiteral("Opera"),
        QStringLiteral("Vivaldi"),
        QStringLiteral("Yandex Browser"),
        QStringLiteral("Chromium"),
        QStringLiteral("Webkit"),
        QStringLiteral("Webkit2"),
    };

    // Roles in which a selection that cannot be read is never copied.
    static inline const QStringList copyFallbackExcludedRoles{
        QStringLiteral("AXHeader"),
        QStringLiteral("AXGroup"),
        QStringLiteral("AXOutline"),
        QStringLiteral("AXTable"),
        QStringLiteral("AXList"),
    };

    // GUI thread.
    FrontmostApplicationInfo frontmostApplicationInfo();
    std::optional<QImage> appIcon();

    // The selected text of the focused element, or the empty string. GUI thread.
    static QString getSelectedText();
    // Pastes the text into the frontmost application's focused field, unless this program is frontmost.
    // Any thread; blocks for the paste.
    static void insertText(const QString& text);

    // The three ways of reading a selection; none when that way cannot tell.
    static std::optional<QString> selectedTextFromAttribute(const AXUIElement& systemWide);
    static std::optional<QString> selectedTextFromTextMarkers(const AXUIElement& systemWide);
    static QString selectedTextByCopying();

    // Whether the application is this program (bundle identifiers equal; two absent ones count as equal).
    static bool isThisProgram(const RunningApplication& application);

private:
    ActiveApp();

    // Application icons by bundle identifier; emptied only when a platform is installed. GUI thread only.
    QHash<QString, QImage> m_imageCache;
};
