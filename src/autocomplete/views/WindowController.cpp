#include "autocomplete/views/WindowController.h"

#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QtMath>

WindowController::WindowController(std::unique_ptr<NonActivatingFloatingPanel> window, QObject* parent)
    : QObject(parent)
    , m_window(std::move(window))
{ }

WindowController::~WindowController() = default;

void WindowController::showPanel(bool activate,
                                 const QString& identifier,
                                 const QPointF& location,
                                 std::optional<double> lineHeight)
{
    // Where the whole window stays on the screen, which near the right edge or the bottom is not the caret.
    QPointF position = location;
    if (m_window) {
        std::optional<int> line;
        if (lineHeight && *lineHeight > 0)
            line = qCeil(*lineHeight);
        m_window->placeAt(location.toPoint(), line);
        position = m_window->pos();
        m_window->orderFront();
        if (activate && m_window->canBecomeKeyWindow())
            m_window->activateWindow();
    }

    Accessibility& accessibility = Platform::accessibility();
    const AXUIElement application =
        accessibility.createApplication(static_cast<qint32>(QCoreApplication::applicationPid()));
    const AXAttributeResult windows = accessibility.copyAttributeValue(application, AXNames::windowsAttribute());
    if (windows.error != AXError::success || !windows.value)
        return;
    const std::optional<QList<AXUIElement>> elements = windows.value->asElements();
    if (!elements)
        return;
    const QString wanted = NonActivatingFloatingPanel::accessibilityIdentifier(identifier);
    for (const AXUIElement& element : *elements) {
        const AXAttributeResult id = accessibility.copyAttributeValue(element, AXNames::identifierAttribute());
        if (id.error != AXError::success || !id.value || id.value->asString() != wanted)
            continue;
        // The result is not read: the window has been ordered front already.
        accessibility.setAttributeValue(element, AXNames::positionAttribute(), AXAttributeValue::fromPoint(position));
        return;
    }
}
