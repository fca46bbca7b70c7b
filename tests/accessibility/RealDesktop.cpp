#include "RealDesktop.h"

#include "accessibility/AXUIElementAttributes.h"
#include "accessibility/ActiveApp.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestScripting.h"
#include "platform/memory/MemoryBundle.h"

#include <QDebug>
#include <QRectF>
#include <QTest>

namespace {

const QString kOwnIdentifier = QStringLiteral("com.corbrook.tavolinai");
// The generic caret strategy reports a point three above the caret.
constexpr double caretRaise = 3;
// A caret after the first word is that far inside the field at least.
constexpr double pastLeftEdge = 20;

} // namespace

void RealDesktop::install()
{
    PlatformServices services;
    services.accessibility = std::make_shared<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    services.workspace = std::make_shared<X11Workspace>(kOwnIdentifier);
    services.pasteboard = std::make_shared<QtPasteboard>();
    services.scripting = std::make_shared<XTestScripting>();
    services.bundle =
        std::make_shared<MemoryBundle>(QVariantMap{{QStringLiteral("CFBundleIdentifier"), kOwnIdentifier}});
    Platform::install(services);
}

void RealDesktop::uninstall()
{
    Platform::install({});
}

qint32 RealDesktop::activePid()
{
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    return windows ? windows->frontPidExcept(0) : 0;
}

std::optional<QString> RealDesktop::windowName(qint32 pid)
{
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const quint32 window = windows ? windows->frontWindowOf(pid) : 0;
    return window ? windows->title(window) : std::nullopt;
}

QString RealDesktop::stringAttribute(const AXUIElement& element, const QString& attribute)
{
    return AX::stringAttribute(element, attribute).valueOr(QStringLiteral("<unreadable>"));
}

AXUIElement RealDesktop::waitForField(qint32 pid, const std::function<bool(const QString&)>& value, int timeoutMs)
{
    AXUIElement field;
    const bool found = QTest::qWaitFor(
        [&] {
            if (activePid() != pid)
                return false;
            const std::optional<AXUIElement> element = AX::focusedElement();
            if (!element || !value(stringAttribute(*element, QStringLiteral("AXValue"))))
                return false;
            field = *element;
            return true;
        },
        timeoutMs);
    if (found)
        return field;
    if (const std::optional<AXUIElement> element = AX::focusedElement())
        qWarning() << "focused:" << stringAttribute(*element, QStringLiteral("AXRole"))
                   << stringAttribute(*element, QStringLiteral("AXValue"));
    return {};
}

QString RealDesktop::caretOutside(const QVariantHash& report, const AXUIElement& field)
{
    const QPointF caret(report.value(QStringLiteral("cursorX")).toDouble(),
                        report.value(QStringLiteral("cursorY")).toDouble());
    const std::optional<QPointF> position = AX::position(field);
    const std::optional<QSizeF> size = AX::size(field);
    if (!position || !size)
        return QStringLiteral("the field has no frame");
    const QRectF frame(*position, *size);
    if (frame.adjusted(0, -caretRaise, 0, 0).contains(caret) && caret.x() > frame.x() + pastLeftEdge)
        return {};
    return QStringLiteral("caret %1,%2, field %3,%4 %5x%6")
        .arg(caret.x())
        .arg(caret.y())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

bool RealDesktop::insert(const QString& text, int timeoutMs)
{
    bool inserted = false;
    QObject context; // gone before `inserted`: a late call is dropped
    ActiveApp::insertText(text, &context, [&inserted] { inserted = true; });
    return QTest::qWaitFor([&inserted] { return inserted; }, timeoutMs);
}
