#include "AXTextObserver.h"

#include "accessibility/ActiveApp.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QVariant>
#include <QVariantHash>

std::unique_ptr<AXTextObserver> AXTextObserver::create(qint32 pid)
{
    std::unique_ptr<AXTextObserver> textObserver(new AXTextObserver);

    const std::optional<RunningApplication> frontmost = Platform::workspace().frontmostApplication();
    if (frontmost && frontmost->localizedName
        && ActiveApp::manualAccessibilityAppNames.contains(*frontmost->localizedName))
        enableManualAccessibility(pid);

    Accessibility& accessibility = Platform::accessibility();
    const AXUIElement appElement = accessibility.createApplication(pid);

    AXObserverCreateResult created = accessibility.observerCreate(pid);
    if (created.error != AXError::success || !created.observer)
        return nullptr;

    textObserver->m_observer = std::move(created.observer);
    AXTextObserver* self = textObserver.get();
    QObject::connect(textObserver->m_observer.get(),
                     &AXObserver::notificationReceived,
                     textObserver->m_observer.get(),
                     [self](const AXUIElement& element, const QString& notification) {
                         self->observerCallback(element, notification);
                     });

    // Registration results are not looked at: an application may not support one of them.
    textObserver->m_observer->addNotification(appElement, AXNames::valueChangedNotification());
    textObserver->m_observer->addNotification(appElement, AXNames::selectedTextChangedNotification());
    textObserver->m_observer->addNotification(appElement, AXNames::focusedUIElementChangedNotification());
    return textObserver;
}

AXTextObserver::~AXTextObserver() = default;

void AXTextObserver::enableManualAccessibility(qint32 pid)
{
    const std::optional<RunningApplication> frontmost = Platform::workspace().frontmostApplication();
    if (!frontmost)
        return;
    Accessibility& accessibility = Platform::accessibility();
    const AXUIElement appElement = accessibility.createApplication(pid);
    const AXError error = accessibility.setAttributeValue(
        appElement, AXNames::manualAccessibilityAttribute(), AXAttributeValue::fromBool(true));
    const bool succeeded = error == AXError::success;
    Log::line(lcAccessibility(),
              (succeeded ? QStringLiteral("🟢 Setting '") : QStringLiteral("🔴 Setting '"))
                  + AXNames::manualAccessibilityAttribute() + QStringLiteral("' for ")
                  + frontmost->localizedName.value_or(QString())
                  + (succeeded ? QStringLiteral(" succeeded") : QStringLiteral(" failed")));
}

void AXTextObserver::observerCallback(const AXUIElement& element, const QString& notification)
{
    handleNotification(element, notification);
}

void AXTextObserver::handleNotification(const AXUIElement& element, const QString& notification)
{
    if (notification == AXNames::valueChangedNotification())
        updateCursorLocation(element, false);
    else if (notification == AXNames::focusedUIElementChangedNotification()) {
        // Told even when no caret can be found there: what the user types now goes elsewhere.
        NotificationCenter::defaultCenter().post(NotificationName::focusedElementChanged(),
                                                 {{QStringLiteral("focusedElement"), QVariant::fromValue(element)}});
        updateCursorLocation(element, true);
    } else if (notification == AXNames::selectedTextChangedNotification())
        return;
    else
        Log::line(lcAccessibility(), QStringLiteral("🔴 Unhandled notification: ") + notification);
}

void AXTextObserver::updateCursorLocation(const AXUIElement& element, bool focusChanged)
{
    const std::optional<RunningApplication> frontmost = Platform::workspace().frontmostApplication();
    if (!frontmost || ActiveApp::isThisProgram(*frontmost))
        return;

    using Strategy = std::optional<CursorLocation> (*)(const AXUIElement&, bool);
    const QString name = frontmost->localizedName.value_or(QString());
    Strategy strategy = &AXTextObserver::genericCursorLocation;
    if (name == QLatin1String("Code"))
        strategy = &AXTextObserver::codeCursorLocation;
    else if (name == QLatin1String("TextEdit"))
        strategy = &AXTextObserver::textEditCursorLocation;
    else if (name == QLatin1String("Notes"))
        strategy = &AXTextObserver::notesCursorLocation;
    else if (name == QLatin1String("Safari") || name == QLatin1String("Brave Browser")
             || name == QLatin1String("Google Chrome"))
        strategy = &AXTextObserver::browserCursorLocation;
    else if (name == QLatin1String("Slack"))
        strategy = &AXTextObserver::slackCursorLocation;
    else if (name == QLatin1String("Spark Desktop"))
        strategy = &AXTextObserver::sparkDesktopCursorLocation;

    if (const std::optional<CursorLocation> location = strategy(element, focusChanged))
        postCursorLocation(
            focusChanged, location->element, location->point.x(), location->point.y(), location->lineHeight);
}

void AXTextObserver::postCursorLocation(bool focusChanged,
                                        const AXUIElement& element,
                                        double x,
                                        double y,
                                        std::optional<double> lineHeight)
{
    QVariantHash userInfo{
        {QStringLiteral("cursorX"), QVariant(x)},
        {QStringLiteral("cursorY"), QVariant(y)},
        {QStringLiteral("focusChanged"), QVariant(focusChanged)},
        {QStringLiteral("focusedElement"), QVariant::fromValue(element)},
    };
    if (lineHeight && *lineHeight > 0)
        userInfo.insert(QStringLiteral("cursorHeight"), QVariant(*lineHeight));
    NotificationCenter::defaultCenter().post(NotificationName::cursorLocationUpdated(), userInfo);
}

AXTextObserver::EmptyFieldLocationCache& AXTextObserver::emptyFieldLocationCache()
{
    static EmptyFieldLocationCache cache = [] {
        Platform::registerCacheReset([] { cache = {}; });
        return EmptyFieldLocationCache{};
    }();
    return cache;
}
