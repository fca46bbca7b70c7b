#include "MemoryDesktop.h"

#include "platform/Platform.h"

MemoryDesktop::MemoryDesktop()
{
    PlatformServices services;
    services.accessibility = accessibility;
    services.workspace = workspace;
    services.pasteboard = pasteboard;
    services.scripting = scripting;
    services.bundle = bundle;
    Platform::install(services);
}

MemoryDesktop::~MemoryDesktop()
{
    PlatformServices keepBundle;
    keepBundle.bundle = bundle;
    Platform::install(keepBundle);
}

RunningApplication MemoryDesktop::frontmost(const QString& name, qint32 pid, const QString& bundleIdentifier)
{
    RunningApplication application;
    application.localizedName = name;
    application.processIdentifier = pid;
    application.bundleIdentifier = bundleIdentifier.isEmpty()
        ? QStringLiteral("org.example.") + QString(name).remove(QLatin1Char(' '))
        : bundleIdentifier;
    workspace->setFrontmostApplication(application);
    accessibility->addApplication(pid);
    return application;
}

RunningApplication MemoryDesktop::frontmostSelf(qint32 pid)
{
    return frontmost(QStringLiteral("TavolinAI"), pid, ownBundleIdentifier);
}

AXUIElement MemoryDesktop::field(qint32 pid, const Field& f)
{
    const AXUIElement element = accessibility->addElement(accessibility->addApplication(pid), f.role);
    if (f.value)
        accessibility->setAttribute(element, QStringLiteral("AXValue"), AXAttributeValue::fromString(*f.value));
    if (f.range)
        accessibility->setAttribute(
            element, QStringLiteral("AXSelectedTextRange"), AXAttributeValue::fromRange(*f.range));
    if (f.position)
        accessibility->setAttribute(element, QStringLiteral("AXPosition"), AXAttributeValue::fromPoint(*f.position));
    if (f.size)
        accessibility->setAttribute(element, QStringLiteral("AXSize"), AXAttributeValue::fromSize(*f.size));
    if (f.placeholder)
        accessibility->setAttribute(
            element, QStringLiteral("AXPlaceholderValue"), AXAttributeValue::fromString(*f.placeholder));
    if (f.lineNumber)
        accessibility->setAttribute(element,
                                    QStringLiteral("AXInsertionPointLineNumber"),
                                    AXAttributeValue::fromNumber(static_cast<double>(*f.lineNumber)));
    return element;
}

void MemoryDesktop::setBoundsForRange(const AXUIElement& element, std::optional<QRectF> bounds)
{
    accessibility->setParameterizedAttribute(
        element, QStringLiteral("AXBoundsForRange"), [bounds](const AXAttributeValue&) -> AXAttributeResult {
            if (!bounds)
                return {AXError::cannotComplete, std::nullopt};
            return {AXError::success, AXAttributeValue::fromRect(*bounds)};
        });
}
