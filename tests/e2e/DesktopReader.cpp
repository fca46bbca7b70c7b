#include "DesktopReader.h"

#include "accessibility/AXTextObserver.h"
#include "accessibility/AXUIElementAttributes.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "support/DesktopDriver.h"

#include <QHash>
#include <QProcess>
#include <QTest>
#include <X11/Xlib.h>
#include <algorithm>
#include <memory>

namespace DesktopReader {

QString run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

namespace {

void collect(const AXUIElement& element, QStringList& found, int depth)
{
    if (depth > 40)
        return;
    for (const QString& attribute : {AXNames::titleAttribute(), AXNames::valueAttribute()}) {
        const QString text = AX::stringAttribute(element, attribute).valueOr(QString());
        if (!text.isEmpty())
            found.append(text);
    }
    const QList<AXUIElement> children =
        AX::elementsAttribute(element, AXNames::childrenAttribute()).valueOr(QList<AXUIElement>());
    for (const AXUIElement& child : children)
        collect(child, found, depth + 1);
}

std::optional<AXUIElement> findTextArea(const AXUIElement& element, int depth)
{
    if (depth > 40)
        return std::nullopt;
    if (AX::stringAttribute(element, AXNames::roleAttribute()).valueOr(QString()) == QStringLiteral("AXTextArea"))
        return element;
    const QList<AXUIElement> children =
        AX::elementsAttribute(element, AXNames::childrenAttribute()).valueOr(QList<AXUIElement>());
    for (const AXUIElement& child : children) {
        if (auto found = findTextArea(child, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<QRect> frameOf(const AXUIElement& element, const QString& text, int depth)
{
    if (depth > 40)
        return std::nullopt;
    const QList<AXUIElement> children =
        AX::elementsAttribute(element, AXNames::childrenAttribute()).valueOr(QList<AXUIElement>());
    for (const AXUIElement& child : children) {
        if (auto found = frameOf(child, text, depth + 1))
            return found;
    }
    for (const QString& attribute : {AXNames::titleAttribute(), AXNames::valueAttribute()}) {
        if (!AX::stringAttribute(element, attribute).valueOr(QString()).contains(text))
            continue;
        const std::optional<QPointF> position = AX::position(element);
        const std::optional<QSizeF> size = AX::size(element);
        if (position && size && !size->isEmpty())
            return QRectF(*position, *size).toRect();
    }
    return std::nullopt;
}

std::optional<AXUIElement> holding(const AXUIElement& element, const QString& text, int depth)
{
    if (depth > 40)
        return std::nullopt;
    if (AX::stringAttribute(element, AXNames::valueAttribute()).valueOr(QString()).contains(text))
        return element;
    const QList<AXUIElement> children =
        AX::elementsAttribute(element, AXNames::childrenAttribute()).valueOr(QList<AXUIElement>());
    for (const AXUIElement& child : children) {
        if (auto found = holding(child, text, depth + 1))
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<QRect> boundsOfText(qint32 pid, const QString& text)
{
    const std::optional<AXUIElement> element = holding(Platform::accessibility().createApplication(pid), text, 0);
    if (!element || text.isEmpty())
        return std::nullopt;
    const qint64 start = AX::stringAttribute(*element, AXNames::valueAttribute()).valueOr(QString()).indexOf(text);
    const std::optional<QRectF> first = AXTextObserver::characterBounds(*element, start);
    const std::optional<QRectF> last = AXTextObserver::characterBounds(*element, start + text.size() - 1);
    if (!first || !last || first->isEmpty() || last->isEmpty())
        return std::nullopt;
    return QRectF(first->topLeft(), last->bottomRight()).toRect();
}

std::optional<QRect> frameOfText(qint32 pid, const QString& text)
{
    return frameOf(Platform::accessibility().createApplication(pid), text, 0);
}

std::optional<QString> textAreaValue(qint32 pid)
{
    const std::optional<AXUIElement> area = findTextArea(Platform::accessibility().createApplication(pid), 0);
    if (!area)
        return std::nullopt;
    return AX::stringAttribute(*area, AXNames::valueAttribute()).valueOrAbsent();
}

QString focusedRole(qint32 pid)
{
    const AXUIElement application = Platform::accessibility().createApplication(pid);
    const std::optional<AXUIElement> focused =
        AX::elementAttribute(application, AXNames::focusedUIElementAttribute()).valueOrAbsent();
    return focused ? AX::stringAttribute(*focused, AXNames::roleAttribute()).valueOr(QString()) : QString();
}

std::optional<qint64> focusedCharacterCount(qint32 pid)
{
    const AXUIElement application = Platform::accessibility().createApplication(pid);
    const std::optional<AXUIElement> focused =
        AX::elementAttribute(application, AXNames::focusedUIElementAttribute()).valueOrAbsent();
    if (!focused)
        return std::nullopt;
    return AX::intAttribute(*focused, AXNames::numberOfCharactersAttribute()).valueOrAbsent();
}

QStringList texts(qint32 pid)
{
    QStringList found;
    const AXUIElement application = Platform::accessibility().createApplication(pid);
    collect(application, found, 0);
    return found;
}

bool containsText(const QStringList& texts, const QString& wanted)
{
    return std::any_of(texts.begin(), texts.end(), [&wanted](const QString& text) { return text.contains(wanted); });
}

bool suggestionOnScreen(qint64 pid, const QString& suggestion)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    // A window may go between the listing and the look at it.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto restore = qScopeGuard([previous] { XSetErrorHandler(previous); });
    const QStringList windows = DesktopDriver::windowsOf(pid);
    const bool mapped = std::any_of(windows.cbegin(), windows.cend(), [&display](const QString& window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display.get(), window.toULong(), &attributes) && attributes.override_redirect
            && attributes.map_state == IsViewable;
    });
    return mapped && containsText(texts(qint32(pid)), suggestion);
}

QStringList visibleWindowsOf(qint64 pid)
{
    return DesktopDriver::xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split('\n', Qt::SkipEmptyParts);
}

QRect windowGeometry(const QString& window)
{
    const QStringList arguments = window.isEmpty() ? QStringList{"getactivewindow", "getwindowgeometry", "--shell"}
                                                   : QStringList{"getwindowgeometry", "--shell", window};
    QHash<QString, int> values;
    const QStringList lines = DesktopDriver::xdotoolOutput(arguments).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList pair = line.split('=');
        if (pair.size() == 2)
            values.insert(pair.at(0), pair.at(1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

QString activeWindowName()
{
    return DesktopDriver::xdotoolOutput({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

QString primarySelection()
{
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace DesktopReader
