#pragma once

#include "platform/AXTypes.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class AXObserver;

// Follows the focused text element of one other application and announces its caret through
// "CursorLocationUpdated" ("cursorX", "cursorY", "focusChanged", "focusedElement", and "cursorHeight" when
// the caret's line is known: overlays then keep clear of it). The caret is found by a strategy chosen by the
// frontmost application's name. Each change of the focused element is also announced through
// "FocusedElementChanged" ("focusedElement"), caret or not. Lives on the GUI thread; destroying it ends the
// observation at once.
class AXTextObserver
{
public:
    // A caret point in global screen coordinates and the element to report with it; lineHeight, where the
    // caret's bounds give it: from the point down to the bottom of the caret's line.
    struct CursorLocation
    {
        QPointF point;
        AXUIElement element;
        std::optional<double> lineHeight = std::nullopt;
    };

    // Values beginning with this show Spark Desktop's placeholder text.
    static inline const QString sparkDesktopPlaceholderPrefix = QStringLiteral("Enter text");

    // Null when the platform observer cannot be made.
    static std::unique_ptr<AXTextObserver> create(qint32 pid);
    ~AXTextObserver();

    AXTextObserver(const AXTextObserver&) = delete;
    AXTextObserver& operator=(const AXTextObserver&) = delete;

    const AXObserver* observer() const { return m_observer.get(); }

    static void enableManualAccessibility(qint32 pid);
    void observerCallback(const AXUIElement& element, const QString& notification);
    void handleNotification(const AXUIElement& element, const QString& notification);
    void updateCursorLocation(const AXUIElement& element, bool focusChanged);
    static void postCursorLocation(bool focusChanged,
                                   const AXUIElement& element,
                                   double x,
                                   double y,
                                   std::optional<double> lineHeight = std::nullopt);

    // The caret strategies.
    static std::optional<CursorLocation> genericCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> codeCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> notesCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> textEditCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> browserCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> slackCursorLocation(const AXUIElement& element, bool focusChanged);
    static std::optional<CursorLocation> sparkDesktopCursorLocation(const AXUIElement& element, bool focusChanged);

    // The origin of the selection's bounds, in the given element or (useGivenElement false) in the
    // system-wide focused element, with the element used.
    static std::optional<CursorLocation> selectionBoundsLocation(const AXUIElement& element, bool useGivenElement);
    // The bounds of the one character at the location.
    static std::optional<QRectF> characterBounds(const AXUIElement& element, qint64 location);

private:
    // The measured caret of empty TextEdit fields, per application name; shared by every observer and
    // emptied when a platform is installed. GUI thread only.
    struct EmptyFieldLocationCache
    {
        std::optional<QPointF> point;
        std::optional<QString> appName;
        // The last field whose measurement found no bounds. Measuring writes its value twice, and each
        // write comes back as a value change that would measure it again, without end.
        AXUIElement unmeasurableField;
    };

    AXTextObserver() = default;

    static EmptyFieldLocationCache& emptyFieldLocationCache();

    static std::optional<CursorLocation> emptyFieldLocation(const AXUIElement& element);

    std::unique_ptr<AXObserver> m_observer;
};
