#include "MemoryDesktop.h"

#include "platform/Platform.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"

#include <QImage>
#include <QThreadPool>

MemoryDesktop::MemoryDesktop(Start start)
{
    install();
    if (start == Start::empty)
        return;

    const QString editorIdentifier = QStringLiteral("com.example.textedit");
    frontmost(QStringLiteral("TextEdit"), editorPid, editorIdentifier);
    workspace->setApplicationPath(editorIdentifier, QStringLiteral("/apps/textedit.desktop"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    workspace->setFileIcon(QStringLiteral("/apps/textedit.desktop"), icon);

    application = accessibility->addApplication(editorPid);
    window = accessibility->addElement(application, QStringLiteral("AXWindow"));
    accessibility->setAttribute(application, QStringLiteral("AXFocusedWindow"), AXAttributeValue::fromElement(window));
    accessibility->setAttribute(
        window, QStringLiteral("AXTitle"), AXAttributeValue::fromString(QStringLiteral("Notes")));
    field = accessibility->addElement(window, QStringLiteral("AXTextArea"));
    setFieldText(QString());
    select(QString());
    accessibility->focus(field);
}

MemoryDesktop::~MemoryDesktop()
{
    Defaults::shared().waitForPendingKeychainWrites();
    // Key reads and the like on the global pool use whatever platform is installed when they get to it.
    QThreadPool::globalInstance()->waitForDone();
    // A desktop made in its place meanwhile stays.
    if (Platform::services().bundle != bundle)
        return;
    PlatformServices keepBundle;
    keepBundle.bundle = bundle;
    Platform::install(keepBundle);
}

void MemoryDesktop::install()
{
    PlatformServices services;
    services.userDefaults = userDefaults;
    services.keychain = keychain;
    services.accessibility = accessibility;
    services.workspace = workspace;
    services.pasteboard = pasteboard;
    services.scripting = scripting;
    services.bundle = bundle;
    services.speechSynthesizer = speechSynthesizer;
    services.speechRecognizer = speechRecognizer;
    services.hotkeys = hotkeys;
    services.loginItems = loginItems;
    services.eventMonitors = eventMonitors;
    Platform::install(services);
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

void MemoryDesktop::noFrontmostApplication()
{
    workspace->setFrontmostApplication(std::nullopt);
}

AXUIElement MemoryDesktop::addField(qint32 pid, const Field& f)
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

void MemoryDesktop::setFieldText(const QString& text)
{
    accessibility->setAttribute(field, QStringLiteral("AXValue"), AXAttributeValue::fromString(text));
}

void MemoryDesktop::typeInField(const QString& text)
{
    setFieldText(text);
    accessibility->setAttribute(
        field, QStringLiteral("AXSelectedTextRange"), AXAttributeValue::fromRange(CFRange{text.size(), 0}));
}

QString MemoryDesktop::fieldText() const
{
    const auto value = accessibility->storedAttribute(field, QStringLiteral("AXValue"));
    return value ? value->asString().value_or(QString()) : QString();
}

void MemoryDesktop::select(const QString& text)
{
    accessibility->setAttribute(field, QStringLiteral("AXSelectedText"), AXAttributeValue::fromString(text));
}

void MemoryDesktop::useOpenAI(const QString& key, const QString& model)
{
    Defaults::shared().setActiveAIProvider(AIProvider::openAI);
    Defaults::shared().setOpenAIAPIKey(key);
    Defaults::shared().setOpenAISelectedModel(model);
    Defaults::shared().waitForPendingKeychainWrites();
}
