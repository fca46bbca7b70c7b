#include "app/AppDelegate.h"

#include "accessibility/AXTextObserver.h"
#include "accessibility/AXUIElementAttributes.h"
#include "aiservice/AIVendorService.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "prompt/PromptViewModel.h"
#include "prompt/views/FloatingPanel.h"
#include "prompt/views/PromptView.h"
#include "signals/AppState.h"
#include "signals/GlobalHotkeys.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "signals/XCEnvironment.h"
#include "ui/SystemColors.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// The frontmost application when it is not this one.
std::optional<RunningApplication> frontmostOtherApplication()
{
    Workspace* workspace = Platform::services().workspace.get();
    std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (frontmost && XCEnvironment::isSameApplication(frontmost->bundleIdentifier, XCEnvironment::bundleIdentifier()))
        return std::nullopt;
    return frontmost;
}

bool isDismissingKey(int keyCode)
{
    switch (keyCode) {
    case KeyCodes::escape:
    case KeyCodes::returnKey:
    case KeyCodes::deleteKey:
    case KeyCodes::rightArrow:
    case KeyCodes::leftArrow:
    case KeyCodes::upArrow:
    case KeyCodes::downArrow:
        return true;
    default:
        return false;
    }
}

bool holds(const MonitoredEvent& event, quint64 flag)
{
    return (event.modifierFlags & flag) != 0;
}

// One user-perceived character: a single scalar below 128, or carriage return + line feed.
bool isAscii(const QString& character)
{
    if (character == QStringLiteral("\r\n"))
        return true;
    const QList<uint> scalars = character.toUcs4();
    return scalars.size() == 1 && scalars.constFirst() < 128;
}

QStringList userPerceivedCharacters(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

std::optional<double> cgFloat(const QVariantHash& userInfo, const QString& key)
{
    const auto it = userInfo.constFind(key);
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::Double)
        return std::nullopt;
    return it->toDouble();
}

bool isTextRole(const QString& role)
{
    return role == QStringLiteral("AXTextArea") || role == QStringLiteral("AXTextField");
}

// The role of the system-wide focused element; none when nothing is focused.
std::optional<QString> focusedElementRole()
{
    const std::optional<AXUIElement> focused = AX::focusedElement();
    if (!focused)
        return std::nullopt;
    return AX::stringAttribute(*focused, AXNames::roleAttribute()).valueOr(QString());
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_appState(new AppState(this))
{
    auto* aiService = new AIVendorService(this);
    m_promptViewModel = std::make_unique<PromptViewModel>(aiService);
    m_autocompleteViewModel = std::make_unique<AutocompleteViewModel>(aiService);
}

AppDelegate::~AppDelegate()
{
    // The panels show the view models: they go first.
    m_promptPanel.reset();
    m_autocompleteWindowController.reset();
    m_shortcutReminderWindowController.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_setUp)
        return;
    m_setUp = true;
    setup();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    teardown();
}

void AppDelegate::setup()
{
    GlobalHotkeys::shared().onKeyUp(HotkeyName::showFloatingPromptPanel(), [this] { togglePromptPanel(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The panel closes before an answer is pasted: the user's window gets the keyboard back at once, and
    // the paste waits for the window manager to confirm it.
    m_closePromptWindowObserver = center.observe(NotificationName::closePromptWindow(), [this](const QVariantHash&) {
        closePromptPanel();
        if (Workspace* workspace = Platform::services().workspace.get())
            workspace->returnFocusToFrontmostApplication([](bool) {});
    });
    m_resizePromptWindowObserver = center.observe(
        NotificationName::resizePromptWindow(), [this](const QVariantHash& userInfo) { resizePromptPanel(userInfo); });

    installMonitor(m_globalKeyEventMonitor, EventMask::keyDown, &AppDelegate::handleKeyDown);
    installMonitor(m_globalKeyUpEventMonitor, EventMask::keyUp, &AppDelegate::handleKeyUp);
    installMonitor(m_globalMouseEventMonitor, EventMask::leftMouseDown, &AppDelegate::handleMouseDown);
    installMonitor(m_globalScrollWheelMonitor, EventMask::scrollWheel, &AppDelegate::handleScrollWheel);

    m_shortcutReminderWindowController = std::make_unique<ShortcutReminderWindowController>();

    auto autocompletePanel =
        std::make_unique<NonActivatingFloatingPanel>(AutocompleteWindowController::identifier(), QRect(0, 0, 60, 25));
    autocompletePanel->setContentView(
        new AutocompleteView(m_autocompleteViewModel.get(), QStringLiteral("..."), QColor::fromRgb(147, 147, 147)));
    m_autocompleteWindowController = std::make_unique<AutocompleteWindowController>(std::move(autocompletePanel));

    auto* promptView = new PromptView(m_appState, m_promptViewModel.get(), SystemColors::appColor());
    m_promptPanel =
        std::make_unique<FloatingPanel>(promptView, QRect(0, 0, 700, 120), [this] { promptPanelWillClose(); });

    if (Workspace* workspace = Platform::services().workspace.get()) {
        m_activateApplicationChangedNotificationObserver =
            connect(workspace, &Workspace::didActivateApplication, this, &AppDelegate::handleApplicationActivated);
    }
    m_axTextCursorLocationObserver =
        center.observe(NotificationName::cursorLocationUpdated(),
                       [this](const QVariantHash& userInfo) { handleCursorLocationUpdated(userInfo); });

    // The application the user is in when we start is followed at once, not only after the next switch:
    // otherwise typing there would show no overlay until the user left it and came back.
    observeFrontmostApplication();
}

void AppDelegate::observeFrontmostApplication()
{
    const std::optional<RunningApplication> frontmost = frontmostOtherApplication();
    if (!frontmost)
        return;
    m_axTextObserver = AXTextObserver::create(frontmost->processIdentifier);
    noteFocusedElement();
}

void AppDelegate::installMonitor(std::optional<EventMonitors::MonitorToken>& slot,
                                 quint64 mask,
                                 void (AppDelegate::*handler)(const MonitoredEvent&))
{
    EventMonitors* monitors = Platform::services().eventMonitors.get();
    if (!monitors)
        return;
    slot = monitors->addGlobalMonitorForEvents(
        mask, [this, handler](const MonitoredEvent& event) { (this->*handler)(event); });
}

void AppDelegate::teardown()
{
    m_axTextObserver.reset();
    m_closePromptWindowObserver.cancel();
    m_resizePromptWindowObserver.cancel();
    disconnect(m_activateApplicationChangedNotificationObserver);
    m_axTextCursorLocationObserver.cancel();
    removeMonitor(m_globalKeyEventMonitor);
    removeMonitor(m_globalMouseEventMonitor);
    removeMonitor(m_globalScrollWheelMonitor);
    removeMonitor(m_globalKeyUpEventMonitor);
}

void AppDelegate::removeMonitor(std::optional<EventMonitors::MonitorToken>& slot)
{
    if (!slot)
        return;
    if (EventMonitors* monitors = Platform::services().eventMonitors.get())
        monitors->removeMonitor(*slot);
    slot.reset();
}

void AppDelegate::showPromptPanel()
{
    m_appState->setActivationState(AppState::AppActivationState::activated);
    orderOut(Overlay::shortcutReminder);
    if (!m_promptPanel)
        return;
    const bool wasVisible = m_promptPanel->isVisible();
    placePromptPanel();
    m_promptPanel->show();
    m_promptPanel->raise();
    m_promptPanel->activateWindow();
    // The window manager maps the panel and hands it the keyboard meanwhile. Once our panel is up, the
    // field the user left counts as focused even though its toolkit has cleared that state already (the
    // hotkey's grab took the keyboard): asked before, the lookup would search the application's whole
    // tree for a focused object that is no longer marked so, in the way of every show.
    if (!wasVisible)
        noteFocusedElement();
}

void AppDelegate::noteFocusedElement()
{
    // On this desktop the hotkey's grab and then the panel take the keyboard from the user's window, whose
    // toolkit then no longer marks its field focused: the field is looked up when we start following an
    // application, and again as the panel shows, so the panel's context is read from it. A field that
    // cannot be found is the panel's business, not ours: nothing is logged.
    if (Accessibility* accessibility = Platform::services().accessibility.get())
        accessibility->copyAttributeValue(AX::systemWide(), AXNames::focusedUIElementAttribute());
}

QRect AppDelegate::promptPanelScreenArea() const
{
    // The screen the user works on: the one that holds the frontmost application's window.
    QScreen* screen = nullptr;
    if (Workspace* workspace = Platform::services().workspace.get()) {
        if (const std::optional<QRect> frame = workspace->frontmostWindowFrame())
            screen = QGuiApplication::screenAt(frame->center());
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void AppDelegate::placePromptPanel()
{
    const QRect available = promptPanelScreenArea();
    if (available.isEmpty())
        return;
    // Centred as the full panel would be: it grows downwards from its top edge and then still fits.
    const int fullHeight = qRound(PromptViewModel::height(PromptViewModel::ViewMode::full));
    const int width = m_promptPanel->width();
    m_promptPanel->move(available.x() + (available.width() - width) / 2,
                        available.y() + qMax(0, (available.height() - fullHeight) / 2));
}

void AppDelegate::centerPromptPanel()
{
    const QRect available = promptPanelScreenArea();
    if (available.isEmpty())
        return;
    const QSize size = m_promptPanel->size();
    m_promptPanel->move(available.x() + (available.width() - size.width()) / 2,
                        available.y() + (available.height() - size.height()) / 2);
}

void AppDelegate::togglePromptPanel()
{
    Log::line(lcApp(), QStringLiteral("Current activation state: ") + toString(m_appState->activationState()));
    if (m_appState->activationState() == AppState::AppActivationState::deactivated) {
        showPromptPanel();
        return;
    }
    closePromptPanel();
}

void AppDelegate::closePromptPanel()
{
    if (m_promptPanel)
        m_promptPanel->close();
    m_appState->setActivationState(AppState::AppActivationState::deactivated);
}

void AppDelegate::promptPanelWillClose()
{
    m_appState->setActivationState(AppState::AppActivationState::deactivated);
}

void AppDelegate::resizePromptPanel(const QVariantHash& userInfo)
{
    const std::optional<double> height = cgFloat(userInfo, QStringLiteral("height"));
    if (!height)
        return;
    const QVariant centeredEntry = userInfo.value(QStringLiteral("centered"));
    const bool centered = centeredEntry.typeId() == QMetaType::Bool && centeredEntry.toBool();
    if (!m_promptPanel)
        return;
    // Top-left coordinates: keeping the top edge where it was keeps the origin.
    // The content may have just shrunk (a reset hides the answer): its least height is worked out now,
    // else the one of the answer would hold the panel taller than asked.
    if (QLayout* layout = m_promptPanel->layout())
        layout->activate();
    QRect frame = m_promptPanel->geometry();
    frame.setHeight(qRound(*height));
    m_promptPanel->setGeometry(frame);
    if (centered)
        centerPromptPanel();
}

void AppDelegate::handleApplicationActivated(const RunningApplication& application)
{
    m_axTextObserver.reset();
    orderOut(Overlay::shortcutReminder);
    dismissAutocomplete();
    Log::line(lcApp(),
              QStringLiteral("🟡 Activated app: ") + application.localizedName.value_or(QStringLiteral("Unknown")));

    const std::optional<RunningApplication> frontmost = frontmostOtherApplication();
    if (!frontmost)
        return;
    closePromptPanel();
    observeFrontmostApplication();
}

void AppDelegate::handleKeyDown(const MonitoredEvent& event)
{
    const bool isReturn = event.keyCode == KeyCodes::returnKey;
    m_isShortcutReminderPanelOpen = isReturn;
    if (isReturn)
        m_isAutocompletePanelOpen = false;
    else
        orderOut(Overlay::shortcutReminder);

    if (isDismissingKey(event.keyCode))
        dismissAutocomplete();
    else if (!(holds(event, ModifierFlag::command) && holds(event, ModifierFlag::control)))
        m_isAutocompletePanelOpen = true;

    if (event.keyCode == KeyCodes::tab && !holds(event, ModifierFlag::command)) {
        NotificationCenter::defaultCenter().post(NotificationName::acceptAutocompleteSuggestion());
        QTimer::singleShot(kHideAutocompleteAfterTabMs, this, [this] { hideWindow(Overlay::autocomplete); });
    }
}

void AppDelegate::handleKeyUp(const MonitoredEvent& event)
{
    if (isDismissingKey(event.keyCode) || event.keyCode == KeyCodes::tab) {
        dismissAutocomplete();
        return;
    }
    if (holds(event, ModifierFlag::command) || holds(event, ModifierFlag::control))
        return;
    const QString text = event.charactersIgnoringModifiers;
    if (text.isEmpty())
        return;
    for (const QString& character : userPerceivedCharacters(text)) {
        if (!m_autoCompleteEnabled.wrappedValue() || !isAscii(character))
            continue;
        const QVariant focused =
            m_lastProcessedFocusedElement ? QVariant::fromValue(*m_lastProcessedFocusedElement) : QVariant();
        NotificationCenter::defaultCenter().post(NotificationName::getAutocompleteSuggestion(),
                                                 {{QStringLiteral("axFocused"), focused}});
    }
}

void AppDelegate::handleMouseDown(const MonitoredEvent&)
{
    orderOut(Overlay::shortcutReminder);
    dismissAutocomplete();
    m_isAutocompletePanelOpen = false;
    m_isShortcutReminderPanelOpen = false;
}

void AppDelegate::handleScrollWheel(const MonitoredEvent& event)
{
    handleMouseDown(event);
}

void AppDelegate::handleCursorLocationUpdated(const QVariantHash& userInfo)
{
    const std::optional<double> x = cgFloat(userInfo, QStringLiteral("cursorX"));
    const std::optional<double> y = cgFloat(userInfo, QStringLiteral("cursorY"));
    const QVariant element = userInfo.value(QStringLiteral("focusedElement"));
    if (!x || !y || element.metaType() != QMetaType::fromType<AXUIElement>())
        return;
    if (*x > 0 && *y > 0)
        m_lastKnownCursorLocInFocusedElement = QPointF(*x, *y);
    m_lastProcessedFocusedElement = element.value<AXUIElement>();
    if (!m_lastKnownCursorLocInFocusedElement)
        return;
    const QPointF location = *m_lastKnownCursorLocInFocusedElement;

    if (m_isShortcutReminderPanelOpen && !m_isAutocompletePanelOpen) {
        const std::optional<QString> role = focusedElementRole();
        if (!role)
            return;
        if (isTextRole(*role)) {
            if (m_shortcutReminderEnabled.wrappedValue() && m_shortcutReminderWindowController)
                m_shortcutReminderWindowController->showPanel(
                    false, ShortcutReminderWindowController::identifier(), location);
            QTimer::singleShot(kHideShortcutReminderMs, this, [this] { hideWindow(Overlay::shortcutReminder); });
        }
    }

    if (m_isAutocompletePanelOpen && !m_isShortcutReminderPanelOpen) {
        const std::optional<QString> role = focusedElementRole();
        if (!role || !isTextRole(*role))
            return;
        if (m_autoCompleteEnabled.wrappedValue() && m_autocompleteWindowController)
            m_autocompleteWindowController->showPanel(false, AutocompleteWindowController::identifier(), location);
    }
}

void AppDelegate::hideWindow(Overlay overlay)
{
    orderOut(overlay);
}

void AppDelegate::orderOut(Overlay overlay)
{
    WindowController* controller = nullptr;
    if (overlay == Overlay::shortcutReminder)
        controller = m_shortcutReminderWindowController.get();
    else
        controller = m_autocompleteWindowController.get();
    if (controller && controller->window())
        controller->window()->orderOut();
}

void AppDelegate::dismissAutocomplete()
{
    orderOut(Overlay::autocomplete);
    NotificationCenter::defaultCenter().post(NotificationName::cancelAutoComplete());
}
