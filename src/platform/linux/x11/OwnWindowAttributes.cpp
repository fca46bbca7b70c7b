#include "platform/linux/x11/OwnWindowAttributes.h"

#include "platform/AXNames.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/atspi/AtspiElement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

using AtspiCalls::failure;
using AtspiCalls::ok;

namespace {

QWindow* topLevelOf(QWindow* window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
}

// A window's identifier is the object name of its top-level widget, or of the window itself.
QString identifierOf(QWindow* window)
{
    if (!window)
        return {};
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (const QWidget* widget : widgets) {
            if (widget->windowHandle() == window && !widget->objectName().isEmpty())
                return widget->objectName();
        }
    }
    return window->objectName();
}

QList<QWindow*> ownTopLevelWindows()
{
    QList<QWindow*> windows;
    const QWindowList all = QGuiApplication::topLevelWindows();
    for (QWindow* window : all) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

} // namespace

namespace OwnWindowAttributes {

AXAttributeResult readApplication(const QString& attribute)
{
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXApplication")));
    if (attribute == AXNames::windowsAttribute()) {
        QList<AXUIElement> windows;
        for (QWindow* window : ownTopLevelWindows())
            windows.append(AtspiElement::ownWindow(window));
        return ok(AXAttributeValue::fromElements(windows));
    }
    if (attribute == AXNames::focusedWindowAttribute()) {
        QWindow* window = topLevelOf(QGuiApplication::focusWindow());
        return window ? ok(AXAttributeValue::fromElement(AtspiElement::ownWindow(window))) : failure(AXError::noValue);
    }
    if (attribute == AXNames::titleAttribute())
        return ok(AXAttributeValue::fromString(QGuiApplication::applicationDisplayName()));
    return failure(AXError::attributeUnsupported);
}

AXAttributeResult readWindow(QWindow* window, const QString& attribute)
{
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXWindow")));
    if (attribute == AXNames::identifierAttribute()) {
        const QString identifier = identifierOf(window);
        return identifier.isEmpty() ? failure(AXError::noValue) : ok(AXAttributeValue::fromString(identifier));
    }
    if (attribute == AXNames::titleAttribute())
        return ok(AXAttributeValue::fromString(window->title()));
    if (attribute == AXNames::positionAttribute())
        return ok(AXAttributeValue::fromPoint(window->framePosition()));
    if (attribute == AXNames::sizeAttribute())
        return ok(AXAttributeValue::fromSize(window->frameGeometry().size()));
    return failure(AXError::attributeUnsupported);
}

AXError setWindowAttribute(QWindow* window, const QString& attribute, const AXAttributeValue& value)
{
    if (attribute != AXNames::positionAttribute())
        return AXError::attributeUnsupported;
    const std::optional<QPointF> point = value.pointValue();
    if (!point || !window)
        return AXError::illegalArgument;
    window->setFramePosition(point->toPoint());
    return AXError::success;
}

} // namespace OwnWindowAttributes
